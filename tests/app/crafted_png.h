#pragma once

// Damaged variants of a good screenshot file, each with the words its reading error must hold.

#include "app_test_support.h"
#include "png_bytes.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace apptest {

// The file with the last byte of one chunk's CRC changed.
inline QByteArray withBadCrc(const QByteArray& good, const QByteArray& typeOrKey)
{
    const auto chunks = pngChunks(good);
    const int at = chunkIndex(chunks, typeOrKey);
    if (at < 0) {
        ADD_FAILURE() << "no chunk " << typeOrKey.toStdString() << " to damage";
        return good;
    }
    int end = 8;  // the signature
    for (int i = 0; i <= at; ++i)
        end += 12 + chunks[std::size_t(i)].data.size();
    QByteArray file = good;
    file[end - 1] = char(file[end - 1] ^ 0x5A);
    return file;
}

// `count` compressed texts of keywords the reading never looks at, each the zlib `stream`.
inline std::vector<PngChunk> unreadTexts(int count, const QByteArray& stream)
{
    std::vector<PngChunk> chunks;
    for (int i = 0; i < count; ++i)
        chunks.push_back(zTxtChunk("Comment" + QByteArray::number(i), stream));
    return chunks;
}

// Bounds of the reading: one text may inflate to 4 MiB, a file's texts to 16 MiB in all.
constexpr int kOneTextLimit = 4 << 20;
constexpr int kFileTextLimit = 16 << 20;

struct CraftedFile {
    const char* name;
    std::function<QByteArray(const QByteArray& good)> make;
    const char* errorWords;
};

// Files with a damaged or malformed chunk.
inline std::vector<CraftedFile> malformedFiles()
{
    // A zlib header, then bytes that are no deflate data.
    const QByteArray garbage = QByteArray("\x78\x9c\xde\xad\xbe\xef") + " not deflate data";
    return {
        {"BadCrcOnAnEntryThatIsRead", [](const QByteArray& g) { return withBadCrc(g, "Color"); },
         "bad CRC in a tEXt chunk"},
        {"BadCrcOnAnEntryNeverRead", [](const QByteArray& g) { return withBadCrc(g, "save_time"); },
         "bad CRC in a tEXt chunk"},
        {"BadCrcOnTheImageData", [](const QByteArray& g) { return withBadCrc(g, "IDAT"); },
         "bad CRC in a IDAT chunk"},
        {"BrokenCompressedITxt",
         [garbage](const QByteArray& g) {
             return withChunks(g, "Color",
                               {{"iTXt", QByteArray("Color\0\x01\0\0\0", 10) + garbage}});
         },
         "the compressed text of 'Color' does not inflate"},
        {"BrokenZTxt",
         [garbage](const QByteArray& g) {
             return withChunks(g, "Color", {{"zTXt", QByteArray("Color\0\0", 7) + garbage}});
         },
         "the compressed text of 'Color' does not inflate"},
        {"EmptyKeyword",
         [](const QByteArray& g) {
             return withChunks(g, "", {{"tEXt", QByteArray("\0x", 2)}});
         },
         "keyword of 0 bytes"},
        {"KeywordOf80Bytes",
         [](const QByteArray& g) {
             return withChunks(g, "", {{"tEXt", QByteArray(80, 'k') + '\0' + "x"}});
         },
         "keyword of 80 bytes"},
        {"NulInsideATExtText",
         [](const QByteArray& g) {
             return withChunks(g, "TagName", {{"tEXt", QByteArray("TagName\0FT101\0|x", 16)}});
         },
         "the text of 'TagName' holds a NUL byte"},
        {"NulInsideACompressedText",
         [](const QByteArray& g) {
             // qCompress puts the length before the zlib stream.
             const QByteArray stream = qCompress(QByteArray("FT101\0|x", 8)).mid(4);
             return withChunks(g, "TagName", {{"zTXt", QByteArray("TagName\0\0", 9) + stream}});
         },
         "the text of 'TagName' holds a NUL byte"},
        {"Truncated", [](const QByteArray& g) { return g.left(g.size() - 20); },
         "ends before its IEND chunk"},
        {"ThousandsOfTextChunks",
         [](const QByteArray& g) {
             std::vector<PngChunk> extra;
             for (int i = 0; i < 3000; ++i)
                 extra.push_back({"tEXt", "extra" + QByteArray::number(i) + '\0' + "x"});
             return withChunks(g, "", extra);
         },
         "more than 1000 text chunks"},
    };
}

// Files whose compressed texts inflate past the reading's bounds, small as files go.
inline std::vector<CraftedFile> inflationBombs()
{
    static const char* const oneText = "more than 4194304 bytes (the limit for one text)";
    static const char* const allTexts = "more than 16777216 bytes in all (the limit for one file)";
    return {
        // As the review's files: each text 7.8 kB, inflating to just under 8 MB.
        {"HundredUnreadTextsOf8MB",
         [](const QByteArray& g) {
             static const QByteArray stream = letterStream(7'990'000);
             return withChunks(g, "", unreadTexts(100, stream));
         },
         oneText},
        {"ThousandUnreadTextsOf8MB",  // as many text chunks as a file may hold
         [](const QByteArray& g) {
             static const QByteArray stream = letterStream(7'990'000);
             const auto chunks = pngChunks(g);
             const auto texts = std::count_if(chunks.begin(), chunks.end(), isText);
             return withChunks(g, "", unreadTexts(1000 - int(texts), stream));
         },
         oneText},
        {"DescriptionOf64MB",
         [](const QByteArray& g) {
             static const QByteArray stream = letterStream(64 << 20);
             return withChunks(g, "Description",
                               {{"zTXt", QByteArray("Description\0\0", 13) + stream}});
         },
         oneText},
        {"OneTextOneByteOverItsLimit",
         [](const QByteArray& g) {
             static const QByteArray stream = letterStream(kOneTextLimit + 1);
             return withChunks(g, "", unreadTexts(1, stream));
         },
         oneText},
        {"TextsOneByteOverTheFileLimit",
         [](const QByteArray& g) {
             static const QByteArray stream = letterStream(kOneTextLimit);
             auto chunks = unreadTexts(kFileTextLimit / kOneTextLimit, stream);
             chunks.push_back({"zTXt", QByteArray("OneMore\0\0", 9) + letterStream(1)});
             return withChunks(g, "", chunks);
         },
         allTexts},
    };
}

// Every file the reading refuses.
inline std::vector<CraftedFile> craftedFiles()
{
    std::vector<CraftedFile> files = malformedFiles();
    for (CraftedFile& bomb : inflationBombs())
        files.push_back(std::move(bomb));
    return files;
}

}  // namespace apptest
