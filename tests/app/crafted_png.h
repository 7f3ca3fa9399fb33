#pragma once

// Damaged variants of a good screenshot file, each with the words its reading error must hold.

#include "app_test_support.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace apptest {

inline QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A PNG file made of these chunks, each with its correct CRC.
inline QByteArray pngFile(const std::vector<PngChunk>& chunks)
{
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    for (const PngChunk& c : chunks) {
        const QByteArray typed = c.type + c.data;
        const auto crc = quint32(
            crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
        file += bigEndian32(quint32(c.data.size())) + typed + bigEndian32(crc);
    }
    return file;
}

inline bool isText(const PngChunk& c)
{
    return c.type == "tEXt" || c.type == "zTXt" || c.type == "iTXt";
}

// The chunk of that type, or the text chunk of that keyword; -1 when there is none.
inline int chunkIndex(const std::vector<PngChunk>& chunks, const QByteArray& typeOrKey)
{
    for (std::size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == typeOrKey ||
            (isText(chunks[i]) && chunks[i].data.startsWith(typeOrKey + '\0')))
            return int(i);
    return -1;
}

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

// The file with one entry's chunk replaced (or, for an unknown key, chunks put before IDAT).
inline QByteArray withChunks(const QByteArray& good, const QByteArray& key,
                             const std::vector<PngChunk>& replacement)
{
    auto chunks = pngChunks(good);
    int at = chunkIndex(chunks, key);
    if (at >= 0)
        chunks.erase(chunks.begin() + at);
    else
        at = chunkIndex(chunks, "IDAT");
    chunks.insert(chunks.begin() + at, replacement.begin(), replacement.end());
    return pngFile(chunks);
}

// A zlib stream of `size` bytes of one letter: a few kilobytes that inflate to `size`.
inline QByteArray letterStream(int size)
{
    return qCompress(QByteArray(size, 'a'), 9).mid(4);  // qCompress puts the length first
}

// `count` compressed texts of keywords the reading never looks at, each the zlib `stream`.
inline std::vector<PngChunk> unreadTexts(int count, const QByteArray& stream)
{
    std::vector<PngChunk> chunks;
    for (int i = 0; i < count; ++i)
        chunks.push_back(
            {"zTXt", "Comment" + QByteArray::number(i) + QByteArray(2, '\0') + stream});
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
