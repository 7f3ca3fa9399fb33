#pragma once

// PNG files with text chunks, written through libpng so that the chunks keep the caller's order,
// stand before the image data and are never compressed (Qt's own writer sorts and compresses).

#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>
#include <vector>

namespace pngtext {

struct TextEntry {
    QString key;
    QString text;
};

// A PNG that could not be read, encoded or written; the message says which file and why.
class PngFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The image as 8-bit RGBA (straight alpha), one text chunk per entry in the given order before
// the image data: tEXt when every character of the text is in Latin-1, otherwise uncompressed
// iTXt in UTF-8 with empty language and translated keyword. Keys must be 1 to 79 Latin-1
// characters. Throws PngFileError.
QByteArray encode_png(const QImage& image, const std::vector<TextEntry>& entries);

// encode_png, then the file at `path` written whole or not at all (an existing file replaced).
// Throws PngFileError.
void write_png_file(const QString& path, const QImage& image,
                    const std::vector<TextEntry>& entries);

// The tEXt, zTXt and iTXt entries that stand before the image data, in file order; the image
// data is not decoded. Throws PngFileError for a file that cannot be read or is not a regular
// file (a FIFO, device or folder is refused without waiting on it), is no PNG image, is damaged
// anywhere up to its end or too large to read (check_png_chunks, which reads the file chunk by
// chunk and stops at the first fault), and for anything libpng finds wrong.
std::vector<TextEntry> read_png_text(const QString& path);
std::vector<TextEntry> decode_png_text(const QByteArray& bytes);

}  // namespace pngtext
