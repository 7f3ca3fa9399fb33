#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstdint>
#include <cstring>

// Readers for PostgreSQL's binary wire format (big-endian).
namespace vontrel::binary {

inline quint32 readUInt32(const char* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromBigEndian(v);
}

inline qint16 readInt16(const char* p)
{
    quint16 v;
    std::memcpy(&v, p, 2);
    return static_cast<qint16>(qFromBigEndian(v));
}

inline qint32 readInt32(const char* p) { return static_cast<qint32>(readUInt32(p)); }

inline qint64 readInt64(const char* p)
{
    quint64 v;
    std::memcpy(&v, p, 8);
    return static_cast<qint64>(qFromBigEndian(v));
}

inline double readFloat8(const char* p)
{
    const qint64 bits = readInt64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline float readFloat4(const char* p)
{
    const quint32 bits = readUInt32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// timestamptz travels as microseconds since 2000-01-01T00:00:00Z.
constexpr qint64 kPostgresEpochOffsetUs = 946684800LL * 1000000;

inline qint64 readTimestamptzMicros(const char* p) { return readInt64(p) + kPostgresEpochOffsetUs; }

}  // namespace vontrel::binary
