/*
 * Walks a PNG byte stream chunk by chunk up to IEND and returns the bytes that libpng later reads
 * for the texts. Each chunk's length is checked against what is left and its CRC is verified;
 * tEXt, zTXt and iTXt chunks also have their keyword, compression fields and text checked. Chunks
 * before the first IDAT are copied whole into the returned buffer. Later chunks are only
 * CRC-checked in pieces, except text chunks, which are held one at a time while they are checked.
 * One InflationBudget per call carries the running total of inflated bytes across all compressed
 * texts.
 */
#include "app/png_chunk_check.h"

#include "app/app_constants.h"
#include "app/png_text_file.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace pngtext {
namespace {

using app_const::MAX_INFLATED_FILE_TEXT_BYTES;
using app_const::MAX_INFLATED_TEXT_BYTES;
using app_const::MAX_PNG_KEYWORD_BYTES;
using app_const::MAX_TEXT_CHUNKS;

// Length and type before each chunk's data, CRC after it.
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kChunkCrcBytes = 4;
// Bytes a chunk adds around its data, 12 in all, so a chunk of length 100 takes 112 bytes in the
// file.
constexpr std::size_t kChunkFrameBytes = kChunkHeaderBytes + kChunkCrcBytes;

struct Bytes {
    const unsigned char* data;
    std::size_t size;
};

struct Inflated {
    bool complete = false;   // the stream ended within the limit
    bool overLimit = false;  // it went on past the limit, where inflating stopped
    bool hasNul = false;
    // Counts every inflated byte, including the piece that crossed the limit, so it can pass the
    // limit by up to one piece.
    std::size_t bytes = 0;
};

// Inflates piece by piece without keeping the text, and never beyond `limit` bytes.
Inflated inflateAndScan(Bytes compressed, std::size_t limit)
{
    Inflated result;
    z_stream stream{};
    // An init failure returns with every flag false, which callers report as a text that does not
    // inflate.
    if (inflateInit(&stream) != Z_OK)
        return result;
    stream.next_in = const_cast<Bytef*>(compressed.data);
    stream.avail_in = static_cast<uInt>(compressed.size);
    // Each piece is scanned for NUL and then overwritten, so memory stays at one piece whatever
    // the text inflates to.
    unsigned char piece[16384];
    int rc = Z_OK;
    // The loop ends on Z_STREAM_END, on any zlib error, or at the limit; only Z_STREAM_END counts
    // as complete.
    while (rc == Z_OK) {
        stream.next_out = piece;
        stream.avail_out = sizeof piece;
        rc = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof piece - stream.avail_out;
        result.bytes += produced;
        result.hasNul = result.hasNul || std::memchr(piece, 0, produced);
        if (result.bytes > limit) {
            result.overLimit = true;
            break;
        }
        // All input is used and the piece still has room, yet the stream has not ended, so the
        // compressed data is cut short; this marks it at once.
        if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            rc = Z_DATA_ERROR;  // the data ends before the stream does
    }
    inflateEnd(&stream);
    // A text over the limit is never complete, even when its stream ended in that same piece.
    result.complete = !result.overLimit && rc == Z_STREAM_END;
    return result;
}

// The compressed texts of one file, inflated against the bounds on one text and on all of them.
class InflationBudget {
public:
    // The limit is the smaller of the per-text bound and what is left of the file's bound, and a
    // breach is reported against the smaller one. Example: with a file bound of 1000, 900 spent
    // and a text bound of 200, left is 100, so inflating stops past 100 bytes and fails as the
    // file's limit.
    void check(const std::string& key, Bytes compressed)
    {
        const std::size_t left = MAX_INFLATED_FILE_TEXT_BYTES - spent_;
        const bool fileBound = left < MAX_INFLATED_TEXT_BYTES;
        const Inflated text =
            inflateAndScan(compressed, fileBound ? left : MAX_INFLATED_TEXT_BYTES);
        // Added before any throw; a text that passes stays within left, so spent_ never passes the
        // file bound and the subtraction above cannot wrap.
        spent_ += text.bytes;
        if (text.overLimit && fileBound)
            throw PngFileError("the compressed texts inflate to more than " +
                               std::to_string(MAX_INFLATED_FILE_TEXT_BYTES) +
                               " bytes in all (the limit for one file)");
        if (text.overLimit)
            throw PngFileError("the compressed text of '" + key + "' inflates to more than " +
                               std::to_string(MAX_INFLATED_TEXT_BYTES) +
                               " bytes (the limit for one text)");
        if (!text.complete)
            throw PngFileError("the compressed text of '" + key + "' does not inflate");
        if (text.hasNul)
            throw PngFileError("the text of '" + key + "' holds a NUL byte");
    }

private:
    std::size_t spent_ = 0;
};

// The rest of `field` after its terminating NUL; none when there is no NUL.
std::optional<Bytes> afterNul(Bytes field, std::size_t* fieldLength)
{
    const auto* nul = static_cast<const unsigned char*>(std::memchr(field.data, 0, field.size));
    if (!nul)
        return std::nullopt;
    *fieldLength = static_cast<std::size_t>(nul - field.data);
    // Example: "ab\0cd" gives a field length of 2 and the rest "cd" of size 2; the NUL belongs to
    // neither, and only the first NUL ends the field.
    return Bytes{nul + 1, field.size - *fieldLength - 1};
}

void checkText(const std::string& key, Bytes text, bool compressed, InflationBudget& budget)
{
    if (compressed)
        return budget.check(key, text);
    if (std::memchr(text.data, 0, text.size))
        throw PngFileError("the text of '" + key + "' holds a NUL byte");
}

void checkTextChunk(const std::string& type, Bytes data, InflationBudget& budget)
{
    std::size_t keyLength = 0;
    // A chunk with no NUL at all, an empty one included, has no end to its keyword.
    const std::optional<Bytes> rest = afterNul(data, &keyLength);
    if (!rest)
        throw PngFileError("a " + type + " chunk has no end to its keyword");
    const std::string key(reinterpret_cast<const char*>(data.data), keyLength);
    // A chunk whose data starts with NUL has a keyword of 0 bytes and fails here.
    if (keyLength < 1 || keyLength > MAX_PNG_KEYWORD_BYTES)
        throw PngFileError("a " + type + " chunk has a keyword of " + std::to_string(keyLength) +
                           " bytes (1 to " +
                           std::to_string(MAX_PNG_KEYWORD_BYTES) + " allowed)");
    if (type == "tEXt")
        return checkText(key, *rest, false, budget);
    if (type == "zTXt") {
        // zTXt has one method byte after the keyword, and only method 0 is accepted; the
        // compressed stream follows it.
        if (rest->size < 1 || rest->data[0] != 0)
            throw PngFileError("unknown compression of '" + key + "'");
        return checkText(key, {rest->data + 1, rest->size - 1}, true, budget);
    }
    // iTXt: compression flag, method, language tag, translated keyword, text.
    if (rest->size < 2 || rest->data[0] > 1 || rest->data[1] != 0)
        throw PngFileError("unknown compression of '" + key + "'");
    std::size_t ignored = 0;
    // Skips the flag and method bytes, then the language tag up to its NUL; what follows starts
    // with the translated keyword.
    const std::optional<Bytes> translated = afterNul({rest->data + 2, rest->size - 2}, &ignored);
    // The second NUL ends the translated keyword, and the text after it may be empty; without the
    // first NUL there is no second search.
    const std::optional<Bytes> text = translated ? afterNul(*translated, &ignored) : std::nullopt;
    if (!text)
        throw PngFileError("the iTXt chunk of '" + key + "' is incomplete");
    // Flag 1 means the text is a zlib stream that goes through the budget; flag 0 text is scanned
    // directly for NUL.
    checkText(key, *text, rest->data[0] == 1, budget);
}

// Compared with the first bytes of the source, and copied as the start of the returned head.
constexpr unsigned char kSignature[app_const::PNG_SIGNATURE_BYTES] = {0x89, 'P',  'N', 'G',
                                                                     '\r', '\n', 0x1A, '\n'};
// The image data, which is not decoded, is read in pieces of this size.
constexpr std::size_t kPieceBytes = 64 * 1024;

[[noreturn]] void endsEarly()
{
    throw PngFileError("the file ends before its IEND chunk");
}

void readExactly(ByteSource& source, unsigned char* into, std::size_t n)
{
    if (source.read(into, n) != n)
        endsEarly();
}

// Before the image data the bound covers everything held so far, so the message blames the total;
// after it each text chunk is bounded alone.
std::string tooLargeText(const std::string& type, quint32 length, bool beforeImageData)
{
    const std::string chunk = "a " + type + " chunk of " + std::to_string(length) + " bytes";
    const std::string bound = std::to_string(app_const::MAX_HELD_PNG_BYTES) + " bytes";
    if (beforeImageData)
        return "too large to read: the chunks before the image data pass " + bound + " at " +
               chunk;
    return "too large to read: " + chunk + " is more than " + bound;
}

// The CRC over a chunk's data that is not held, read in pieces.
quint32 crcOfUnheldData(ByteSource& source, quint32 crc, quint32 length)
{
    unsigned char piece[kPieceBytes];
    for (quint32 left = length; left > 0;) {
        // Example: a chunk of 150000 bytes is read as 65536, 65536 and 18928 bytes.
        const auto n = static_cast<std::size_t>(std::min<quint32>(left, kPieceBytes));
        readExactly(source, piece, n);
        crc = static_cast<quint32>(crc32(crc, piece, static_cast<uInt>(n)));
        left -= static_cast<quint32>(n);
    }
    return crc;
}

// Refers to the QByteArray rather than copying it, so the array must outlive the source, as it
// does in the overload below.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(const QByteArray& bytes) : bytes_(bytes) {}
    std::size_t read(unsigned char* into, std::size_t n) override
    {
        n = std::min<std::size_t>(n, remaining());
        std::memcpy(into, bytes_.constData() + pos_, n);
        pos_ += n;
        return n;
    }
    quint64 remaining() const override { return static_cast<std::size_t>(bytes_.size()) - pos_; }

private:
    const QByteArray& bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

// Each chunk is read in full and its CRC verified before it is acted on, so an IEND or text chunk
// with a bad CRC fails as a CRC error.
QByteArray check_png_chunks(ByteSource& source)
{
    unsigned char signature[sizeof kSignature];
    if (source.read(signature, sizeof signature) != sizeof signature ||
        std::memcmp(signature, kSignature, sizeof kSignature) != 0)
        throw PngFileError("not a PNG image");

    // head starts as the signature, gains each chunk before the first IDAT byte for byte, and then
    // that IDAT's 8-byte header.
    QByteArray head(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    bool beforeImageData = true;
    std::size_t textChunks = 0;
    InflationBudget budget;
    std::vector<unsigned char> textAfterImageData;
    for (;;) {
        unsigned char header[kChunkHeaderBytes];
        readExactly(source, header, sizeof header);
        const quint32 length = qFromBigEndian<quint32>(header);
        const std::string type(reinterpret_cast<const char*>(header + 4), 4);
        // Refuses a length that outruns the rest of the source before anything is allocated or
        // read; widened to 64 bits so length plus 4 cannot wrap.
        if (quint64(length) + kChunkCrcBytes > source.remaining())
            endsEarly();
        const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
        // Only the first IDAT changes the state; its header is appended but not its data, so from
        // here on chunks other than texts are only CRC-checked.
        if (beforeImageData && type == "IDAT") {
            head.append(reinterpret_cast<const char*>(header), sizeof header);
            beforeImageData = false;
        }

        // The CRC covers the type and the data, not the length field.
        quint32 crc = static_cast<quint32>(crc32(0, header + 4, 4));
        unsigned char crcBytes[kChunkCrcBytes];
        const unsigned char* data = nullptr;  // the chunk's data when it is held
        if (beforeImageData || text) {
            const std::size_t held = beforeImageData ? std::size_t(head.size()) : 0;
            if (held + kChunkFrameBytes + length > app_const::MAX_HELD_PNG_BYTES)
                throw PngFileError(tooLargeText(type, length, beforeImageData));
            unsigned char* into = nullptr;
            if (beforeImageData) {
                const int at = head.size();
                head.resize(at + int(sizeof header + length + kChunkCrcBytes));
                std::memcpy(head.data() + at, header, sizeof header);
                into = reinterpret_cast<unsigned char*>(head.data()) + at + sizeof header;
            } else {
                textAfterImageData.resize(length + kChunkCrcBytes);
                into = textAfterImageData.data();
            }
            readExactly(source, into, length + kChunkCrcBytes);
            crc = static_cast<quint32>(crc32(crc, into, static_cast<uInt>(length)));
            std::memcpy(crcBytes, into + length, kChunkCrcBytes);
            data = into;
        } else {
            crc = crcOfUnheldData(source, crc, length);
            readExactly(source, crcBytes, kChunkCrcBytes);
        }
        if (crc != qFromBigEndian<quint32>(crcBytes))
            throw PngFileError("bad CRC in a " + type + " chunk");
        // If IEND comes before any IDAT, it is still held and ends the returned head.
        if (type == "IEND")
            return head;
        if (text) {
            // Counted only once the CRC passes, over text chunks on both sides of the image data.
            if (++textChunks > MAX_TEXT_CHUNKS)
                throw PngFileError("more than " + std::to_string(MAX_TEXT_CHUNKS) + " text chunks");
            // data is set here because text chunks are always held.
            checkTextChunk(type, {data, length}, budget);
        }
    }
}

QByteArray check_png_chunks(const QByteArray& file)
{
    MemorySource source(file);
    return check_png_chunks(source);
}

}  // namespace pngtext
