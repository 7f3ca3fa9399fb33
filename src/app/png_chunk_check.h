#pragma once

// The checks a PNG file passes before its text entries are read. libpng alone would drop an
// ancillary chunk with a bad CRC, never look past the first image data, and cut a text at its
// first NUL byte, so a damaged file could change some settings and not others.

#include <QByteArray>

namespace pngtext {

// Every chunk from the signature up to IEND is complete and has a correct CRC (the image data
// included, though it is not decoded); every tEXt, zTXt and iTXt chunk has a keyword of 1 to 79
// bytes, a compressed text that inflates to at most MAX_INFLATED_TEXT_BYTES, and no NUL byte
// inside its text; there are at most MAX_TEXT_CHUNKS text chunks, and their compressed texts
// inflate to at most MAX_INFLATED_FILE_TEXT_BYTES in all. A text is inflated only up to its
// bound, and never kept. Throws PngFileError saying what is wrong.
void check_png_chunks(const QByteArray& file);

}  // namespace pngtext
