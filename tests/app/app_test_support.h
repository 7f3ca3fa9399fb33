#pragma once

// Helpers of the application tests: shared records reset to a fresh process with a connection
// that fails at once, printable Qt texts, and the chunks of a PNG file.

#include "shared/shared_state.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace apptest {

// A socket directory that does not exist: every connect fails at once, without a time-out.
inline void useUnreachableDatabase()
{
    TSDBConn::tsdb_cfg.host = QStringLiteral("/nonexistent/kv-app-test");
    TSDBConn::tsdb_cfg.port = 5432;
}

class OfflineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state_for_tests();
        useUnreachableDatabase();
    }
    void TearDown() override { reset_shared_state_for_tests(); }
};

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

}  // namespace apptest
