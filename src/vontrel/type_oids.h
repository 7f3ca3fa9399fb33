#pragma once

#include <postgres_ext.h>

// The server's type oids of the parameters we send and the result columns we read.
namespace vontrel {

constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kInt4ArrayOid = 1007;
constexpr Oid kTimestamptzOid = 1184;
constexpr Oid kNumericOid = 1700;

}  // namespace vontrel
