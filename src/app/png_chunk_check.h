#pragma once

// The checks a PNG file passes before its text entries are read, made while it is read chunk by
// chunk. libpng alone would drop an ancillary chunk with a bad CRC, never look past the first
// image data, and cut a text at its first NUL byte, so a damaged file could change some settings
// and not others.

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>

namespace pngtext {

// The bytes of a PNG file, in order.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `n` bytes; fewer only at the end. Throws PngFileError when reading fails.
    virtual std::size_t read(unsigned char* into, std::size_t n) = 0;
    // How many bytes are left.
    virtual quint64 remaining() const = 0;
};

// Reads no more than the decision needs: the signature first ("not a PNG image"), then chunk by
// chunk up to IEND, stopping at the first chunk refused. Every chunk is complete and has a
// correct CRC (the image data included, which is read in pieces and not kept); every tEXt, zTXt
// and iTXt chunk has a keyword of 1 to 79 bytes, a compressed text that inflates to at most
// MAX_INFLATED_TEXT_BYTES, and no NUL byte inside its text; there are at most MAX_TEXT_CHUNKS
// text chunks, and their compressed texts inflate to at most MAX_INFLATED_FILE_TEXT_BYTES in all.
// A text is inflated only up to its bound, and never kept. The chunks before the image data are
// held, at most MAX_HELD_PNG_BYTES of them, and so is each text chunk after it while it is
// checked; a file that needs more is refused as too large to read, before the chunk is read.
// Returns what libpng reads for the texts: the signature, the chunks before the image data and
// the header of the first IDAT chunk. Throws PngFileError saying what is wrong.
QByteArray check_png_chunks(ByteSource& source);
QByteArray check_png_chunks(const QByteArray& file);

}  // namespace pngtext
