#pragma once

#include "vontrel/type_oids.h"

#include <QtEndian>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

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

// How a result column travels, for the column types our reads take.
enum class Wire : unsigned char { Int2, Int4, Int8, Float4, Float8, Numeric, Timestamptz };

// The wire of a column of type `oid` when it is one of `accepted`, else nullopt: each read
// names the types it takes and refuses the others in its own words.
inline std::optional<Wire> wireIn(Oid oid, std::initializer_list<Wire> accepted)
{
    std::optional<Wire> w;
    switch (oid) {
    case kInt2Oid: w = Wire::Int2; break;
    case kInt4Oid: w = Wire::Int4; break;
    case kInt8Oid: w = Wire::Int8; break;
    case kFloat4Oid: w = Wire::Float4; break;
    case kFloat8Oid: w = Wire::Float8; break;
    case kNumericOid: w = Wire::Numeric; break;
    case kTimestamptzOid: w = Wire::Timestamptz; break;
    default: return std::nullopt;
    }
    if (std::find(accepted.begin(), accepted.end(), *w) == accepted.end())
        return std::nullopt;
    return w;
}

inline bool isInteger(Wire w) { return w == Wire::Int2 || w == Wire::Int4 || w == Wire::Int8; }

// Bytes of a fixed-size field; 0 for numeric, whose length varies.
inline int fixedLength(Wire w)
{
    switch (w) {
    case Wire::Int2: return 2;
    case Wire::Int4:
    case Wire::Float4: return 4;
    case Wire::Numeric: return 0;
    default: return 8;
    }
}

// A field of an integer column, whatever its width.
inline qint64 readInteger(const char* p, Wire w)
{
    switch (w) {
    case Wire::Int2: return readInt16(p);
    case Wire::Int4: return readInt32(p);
    default: return readInt64(p);
    }
}

// A field of a real or integer column as a double.
inline double readReal(const char* p, Wire w)
{
    switch (w) {
    case Wire::Float8: return readFloat8(p);
    case Wire::Float4: return readFloat4(p);
    default: return static_cast<double>(readInteger(p, w));
    }
}

}  // namespace vontrel::binary
