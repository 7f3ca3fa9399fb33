/*
 * Encodes images with ordered, uncompressed text chunks through libpng into memory, writes them to
 * files, and reads text entries back. Reading passes a FileSource or a QByteArray to
 * check_png_chunks. textEntries then feeds the head it returns to libpng from memory through
 * InputCursor. The libpng calls that can fail run in writeImage or readInfo, which set the jump
 * point. onError copies libpng's message into the caller's ErrorSlot and jumps back, and the
 * caller turns the false result into a PngFileError after destroying the libpng structs.
 */
#include "app/png_text_file.h"

#include "app/app_constants.h"
#include "app/png_chunk_check.h"
#include "support/regular_file.h"
#include "support/whole_file.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>

namespace pngtext {
namespace {

// libpng reports failures by longjmp to the setjmp of the calling function; the functions that
// call setjmp below hold no object with a destructor, so the jump skips nothing.
struct ErrorSlot {
    // Zero-filled, and strncpy copies at most 255 characters, so the message stays terminated even
    // when libpng's is longer.
    char message[256] = {};
};

// libpng's error callback must not return, so it ends by jumping to whichever setjmp is active.
void onError(png_structp png, png_const_charp message)
{
    auto* slot = static_cast<ErrorSlot*>(png_get_error_ptr(png));
    std::strncpy(slot->message, message ? message : "unknown libpng error",
                 sizeof slot->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct OutputBuffer {
    ErrorSlot error;
    std::vector<unsigned char> bytes;
};

void onWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<OutputBuffer*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->bytes.insert(out->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // png_error is called only after the catch block has ended, so the jump never leaves a handler
    // while an exception is active.
    if (!grown)
        png_error(png, "out of memory");
}

void onFlush(png_structp) {}

struct InputCursor {
    ErrorSlot error;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
};

void onRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* in = static_cast<InputCursor*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap; a read past the head, which ends at
    // the first IDAT header, fails as an unexpected end.
    if (length > in->size - in->pos)
        png_error(png, "unexpected end of file");
    std::memcpy(data, in->data + in->pos, length);
    in->pos += length;
}

bool writeImage(png_structp png, png_infop info, int width, int height, png_bytepp rows,
                png_textp texts, int textCount)
{
    // A nonzero return means onError jumped back from one of the calls below.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (textCount > 0)
        png_set_text(png, info, texts, textCount);
    png_write_info(png, info);  // the text chunks go out here, before IDAT, in array order
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

bool readInfo(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);  // stops at the first IDAT
    return true;
}

bool isLatin1(const QString& text)
{
    // Counts UTF-16 code units: a character outside the BMP is a surrogate pair above 0xFF, so it
    // is not Latin-1.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

}  // namespace

QByteArray encode_png(const QImage& image, const std::vector<TextEntry>& entries)
{
    if (image.isNull())
        throw PngFileError("cannot encode an empty image as PNG");
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        throw PngFileError("cannot convert the image to 8-bit RGBA");

    // Everything libpng reads is prepared before the jump point.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> texts;
    // Reserved to the number of entries, so push_back never reallocates while chunks hold pointers
    // into these elements' data.
    keys.reserve(entries.size());
    texts.reserve(entries.size());
    std::vector<png_text> chunks(entries.size());
    // png_text wants writable char pointers for the language fields; a static array outlives the
    // encoding.
    static char empty[] = "";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TextEntry& entry = entries[i];
        // The size counts characters, one byte each once the key is Latin-1, so a key of 80
        // characters is refused.
        if (entry.key.isEmpty() ||
            static_cast<std::size_t>(entry.key.size()) > app_const::MAX_PNG_KEYWORD_BYTES ||
            !isLatin1(entry.key))
            throw PngFileError("invalid PNG text key '" + entry.key.toStdString() + "'");
        const bool latin1 = isLatin1(entry.text);
        keys.push_back(entry.key.toLatin1());
        texts.push_back(latin1 ? entry.text.toLatin1() : entry.text.toUtf8());
        png_text& chunk = chunks[i];
        // Latin-1 text becomes a tEXt chunk, anything else an uncompressed iTXt chunk in UTF-8.
        chunk.compression = latin1 ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        chunk.key = keys.back().data();
        chunk.text = texts.back().data();
        // libpng takes a tEXt chunk's length from text_length and an iTXt chunk's from
        // itxt_length, so each chunk sets one and zeroes the other.
        chunk.text_length = latin1 ? static_cast<std::size_t>(texts.back().size()) : 0;
        chunk.itxt_length = latin1 ? 0 : static_cast<std::size_t>(texts.back().size());
        chunk.lang = empty;
        chunk.lang_key = empty;
    }
    // The rows point into rgba's pixel memory, which lives until this function returns.
    std::vector<png_bytep> rows(static_cast<std::size_t>(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgba.constScanLine(y));

    // out is handed to libpng both as the error slot and as the write target, so it must outlive
    // png.
    OutputBuffer out;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &out.error, onError, onWarning);
    if (!png)
        throw PngFileError("cannot start the PNG encoder");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw PngFileError("cannot start the PNG encoder");
    }
    png_set_write_fn(png, &out, onWrite, onFlush);
    const bool written = writeImage(png, info, rgba.width(), rgba.height(), rows.data(),
                                    chunks.data(), static_cast<int>(chunks.size()));
    // Destroyed on both paths before any throw; the message is read from out, not from png.
    png_destroy_write_struct(&png, &info);
    if (!written)
        throw PngFileError(std::string("PNG encoding failed: ") + out.error.message);
    return QByteArray(reinterpret_cast<const char*>(out.bytes.data()),
                      static_cast<int>(out.bytes.size()));
}

void write_png_file(const QString& path, const QImage& image, const std::vector<TextEntry>& entries)
{
    const QByteArray bytes = encode_png(image, entries);
    try {
        write_whole_file(path, bytes, "PNG file");
    } catch (const WholeFileError& e) {
        throw PngFileError(e.what());  // every failure of this file has one kind
    }
}

namespace {

// A regular file read from its start, through a buffer: the chunks are read a few bytes at a
// time, and a file may hold a million of them.
class FileSource : public ByteSource {
public:
    // left_ starts at the file's size at opening and answers remaining(), with which
    // check_png_chunks refuses lengths longer than the file.
    explicit FileSource(RegularFile& file) : file_(file), left_(file.size()) {}
    std::size_t read(unsigned char* into, std::size_t n) override
    {
        std::size_t done = 0;
        while (done < n) {
            // Refills only once the buffer is used up; a zero read ends the loop with a short
            // count.
            if (at_ == end_ && !refill())
                break;
            const std::size_t piece = std::min(n - done, end_ - at_);
            std::memcpy(into + done, buffer_.data() + at_, piece);
            at_ += piece;
            done += piece;
        }
        // Clamped at zero, so bytes beyond the size at opening never wrap the count.
        left_ -= std::min<quint64>(left_, done);
        return done;
    }
    quint64 remaining() const override { return left_; }

private:
    // False at the end of the file.
    bool refill()
    {
        try {
            at_ = 0;
            end_ = file_.read(buffer_.data(), buffer_.size());
        } catch (const RegularFileError& e) {
            // Read failures are rethrown as PngFileError, the one kind read_png_text reports.
            throw PngFileError(std::string("cannot read: ") + e.what());
        }
        return end_ > 0;
    }

    RegularFile& file_;
    quint64 left_;
    std::array<unsigned char, 64 * 1024> buffer_{};
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

// The text entries libpng finds in `head`, the part of a checked file before the image data.
std::vector<TextEntry> textEntries(const QByteArray& head)
{
    InputCursor in;
    in.data = reinterpret_cast<const unsigned char*>(head.constData());
    in.size = static_cast<std::size_t>(head.size());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in.error, onError, onWarning);
    if (!png)
        throw PngFileError("cannot start the PNG decoder");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw PngFileError("cannot start the PNG decoder");
    }
    png_set_read_fn(png, &in, onRead);
    // What libpng would pass over with a warning fails the reading.
    png_set_benign_errors(png, 0);
    // A bad CRC in a critical or in an ancillary chunk stops the read.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // The number of text chunks is bounded by check_png_chunks; libpng's own bound of 1000
    // ancillary chunks would refuse a file with exactly that many texts.
    png_set_chunk_cache_max(png, 0);
    // A libpng failure comes back as false, with its message in in.error.
    if (!readInfo(png, info)) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw PngFileError(std::string("damaged PNG image: ") + in.error.message);
    }

    std::vector<TextEntry> entries;
    png_textp texts = nullptr;
    int count = 0;
    // texts and the strings it points to belong to png and info, so the entries are copied out
    // before the structs are destroyed.
    png_get_text(png, info, &texts, &count);
    // Building a QString or pushing an entry can throw; the handler frees the libpng structs
    // before rethrowing.
    try {
        for (int i = 0; i < count; ++i) {
            const png_text& t = texts[i];
            // The iTXt kinds are UTF-8 with their length in itxt_length; tEXt and zTXt are Latin-1
            // with text_length.
            const bool utf8 = t.compression == PNG_ITXT_COMPRESSION_NONE ||
                              t.compression == PNG_ITXT_COMPRESSION_zTXt;
            const std::size_t length = utf8 ? t.itxt_length : t.text_length;
            const QString key = QString::fromLatin1(t.key);
            const char* text = t.text ? t.text : "";
            // A null text gives an empty entry.
            const int n = static_cast<int>(t.text ? length : 0);
            entries.push_back(
                {key, utf8 ? QString::fromUtf8(text, n) : QString::fromLatin1(text, n)});
        }
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return entries;
}

}  // namespace

std::vector<TextEntry> read_png_text(const QString& path)
{
    // Every error below, from opening or from the checks, is prefixed with the quoted path.
    const std::string name = "'" + path.toStdString() + "'";
    std::unique_ptr<RegularFile> file;
    try {
        file = std::make_unique<RegularFile>(path);
    } catch (const RegularFileError& e) {
        throw PngFileError("cannot open " + name + ": " + e.what());
    }
    FileSource source(*file);
    try {
        // The chunk check reads the whole file first; libpng then sees only the held head.
        return textEntries(check_png_chunks(source));
    } catch (const PngFileError& e) {
        throw PngFileError(name + ": " + e.what());
    }
}

std::vector<TextEntry> decode_png_text(const QByteArray& bytes)
{
    // Errors carry no file name here.
    return textEntries(check_png_chunks(bytes));
}

}  // namespace pngtext
