#pragma once

// PNG files taken apart and put together chunk by chunk, for crafting test files. Needs no test
// framework, so the benchmarks build their files with it too.

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace apptest {

struct PngChunk {
    QByteArray type;
    QByteArray data;
};

// The chunks of a PNG file in file order; empty when the signature is wrong or a chunk is cut.
inline std::vector<PngChunk> pngChunks(const QByteArray& file)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    std::vector<PngChunk> chunks;
    if (!file.startsWith(signature))
        return chunks;
    int pos = signature.size();
    while (pos + 8 <= file.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(file.constData() + pos);
        const quint32 length =
            (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
        if (pos + 12 + qint64(length) > file.size())
            return {};
        chunks.push_back({file.mid(pos + 4, 4), file.mid(pos + 8, int(length))});
        pos += 12 + int(length);
    }
    return chunks;
}

// The chunks' types, e.g. {"IHDR", "tEXt", "IDAT", "IEND"}.
inline std::vector<QByteArray> chunkTypes(const std::vector<PngChunk>& chunks)
{
    std::vector<QByteArray> types;
    for (const PngChunk& c : chunks)
        types.push_back(c.type);
    return types;
}

inline QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// One chunk as it stands in a file: length, type, data and its correct CRC.
inline QByteArray chunkBytes(const PngChunk& c)
{
    const QByteArray typed = c.type + c.data;
    const auto crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    return bigEndian32(quint32(c.data.size())) + typed + bigEndian32(crc);
}

// A PNG file made of these chunks, each with its correct CRC.
inline QByteArray pngFile(const std::vector<PngChunk>& chunks)
{
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    for (const PngChunk& c : chunks)
        file += chunkBytes(c);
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

// A zlib stream of these bytes (qCompress puts the length first).
inline QByteArray zlibStream(const QByteArray& bytes)
{
    return qCompress(bytes, 9).mid(4);
}

// A zlib stream of `size` bytes of one letter: a few kilobytes that inflate to `size`.
inline QByteArray letterStream(int size)
{
    return zlibStream(QByteArray(size, 'a'));
}

// A zTXt chunk: the keyword, compression method 0 and the zlib stream.
inline PngChunk zTxtChunk(const QByteArray& key, const QByteArray& stream)
{
    return {"zTXt", key + QByteArray(2, '\0') + stream};
}

}  // namespace apptest
