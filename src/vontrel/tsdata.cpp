/*
 * Reads bucketed aggregate rows for a set of tags and decodes them from libpq's binary format.
 * query_aggregated_tsdata admits only the declared table and value column names and widens the
 * lower bound by one step, so the bucket holding start is included. It runs the statement in
 * binary and wraps the result in AggregateResult, whose constructor checks the column count,
 * format and types once and remembers how the tag id and value are encoded. Rows are then decoded
 * on demand, one field at a time, and fetch_aggregated_tsdata_raw copies them into three column
 * vectors.
 */
#include "vontrel/tsdata.h"

#include "support/text_format.h"
#include "vontrel/binary_read.h"
#include "vontrel/db_error.h"
#include "vontrel/type_oids.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace vontrel {
namespace {

// Strips only the literal seven-character prefix "public.", so "public.tsdata_hourly" and
// "tsdata_hourly" compare equal. Any other schema prefix stays and fails the name checks.
QString bareTableName(const QString& table)
{
    return table.startsWith(QLatin1String("public.")) ? table.mid(7) : table;
}

bool isDeclaredValueColumn(const QString& column)
{
    return column == QLatin1String("first_value") || column == QLatin1String("avg_value") ||
           column == QLatin1String("max_value") || column == QLatin1String("min_value");
}

using binary::Wire;

// SQL names of the types a misdeclared table is most likely to use, for the refusal's text.
std::string typeName(Oid oid)
{
    // Unlisted oids are named by number through the default branch.
    switch (oid) {
    case 16: return "boolean";
    case kInt8Oid: return "bigint";
    case kInt2Oid: return "smallint";
    case kInt4Oid: return "integer";
    case kTextOid: return "text";
    case kFloat4Oid: return "real";
    case kFloat8Oid: return "double precision";
    case 1043: return "character varying";
    case 1082: return "date";
    case 1114: return "timestamp without time zone";
    case kTimestamptzOid: return "timestamp with time zone";
    case kNumericOid: return "numeric";
    default: return "of type oid " + std::to_string(oid);
    }
}

// How column `col` travels when its type is one of `accepted`; any other type is refused by
// name, with the `expected` types.
Wire columnWire(const PGresult* res, int col, std::initializer_list<Wire> accepted,
                const char* expected)
{
    // binary::wireIn maps the column's type oid onto one of the accepted encodings, or gives
    // nothing. The refusal names both the column and its actual type.
    const std::optional<Wire> w = binary::wireIn(PQftype(res, col), accepted);
    if (!w)
        throw DbError("aggregate column " + std::string(PQfname(res, col)) + " is " +
                      typeName(PQftype(res, col)) + ", expected " + expected);
    return *w;
}

[[noreturn]] void refuseField(const PGresult* res, int row, int col, const char* what)
{
    throw DbError("aggregate row " + std::to_string(row) + ", column " +
                  std::string(PQfname(res, col)) + ": " + what);
}

const char* field(const PGresult* res, int row, int col, Wire w)
{
    // Only encodings with a nonzero fixed length are length-checked here, so a truncated or
    // oversized field is refused before it is read.
    const int expected = binary::fixedLength(w);
    if (expected != 0 && PQgetlength(res, row, col) != expected)
        refuseField(res, row, col, "unexpected field length");
    return PQgetvalue(res, row, col);
}

// numeric's binary form: digit count, weight (power of 10000 of the first digit), sign, display
// scale, then base-10000 digits. Written out as decimal text it is converted correctly rounded.
double readNumeric(const PGresult* res, int row, int col)
{
    const char* p = PQgetvalue(res, row, col);
    const int length = PQgetlength(res, row, col);
    // Eight header bytes must precede the digits. The display scale at offset 6 is not read, since
    // it affects only printing.
    if (length < 8)
        refuseField(res, row, col, "numeric field too short");
    const int ndigits = binary::readInt16(p);
    const int weight = binary::readInt16(p + 2);
    const quint16 sign = static_cast<quint16>(binary::readInt16(p + 4));
    if (ndigits < 0 || length != 8 + 2 * ndigits)
        refuseField(res, row, col, "numeric field of unexpected length");
    switch (sign) {
    case 0x0000:
    case 0x4000: break;
    case 0xC000: return std::numeric_limits<double>::quiet_NaN();
    case 0xD000: return std::numeric_limits<double>::infinity();
    case 0xF000: return -std::numeric_limits<double>::infinity();
    default: refuseField(res, row, col, "numeric field of unknown sign");
    }
    // The leading "0" keeps a value with zero digits parseable as "0e...", and the "-" carries a
    // negative sign into the text.
    std::string text = sign == 0x4000 ? "-0" : "0";
    for (int i = 0; i < ndigits; ++i) {
        const int digit = binary::readInt16(p + 8 + 2 * i);
        if (digit < 0 || digit > 9999)
            refuseField(res, row, col, "numeric digit out of range");
        // Each base-10000 digit becomes exactly four zero-padded decimal characters, so 1 is
        // written "0001" and the groups line up with the exponent.
        const char group[4] = {char('0' + digit / 1000), char('0' + digit / 100 % 10),
                               char('0' + digit / 10 % 10), char('0' + digit % 10)};
        text.append(group, 4);
    }
    // The last group's place value is 10000^(weight - ndigits + 1), which is 10 raised to four
    // times that. Example: 12345.678 arrives as ndigits 3, weight 1 and digits 1, 2345, 6780. The
    // text becomes "0000123456780e-4", which parses to 12345.678.
    text += 'e' + std::to_string(4 * (weight - ndigits + 1));
    double value = 0.0;
    const auto converted = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars leaves value untouched on out_of_range, so the result is set here and the sign is
    // reapplied.
    if (converted.ec == std::errc::result_out_of_range) {
        // Beyond the double range: overflow when the first digit is at or above 1, else underflow.
        value = weight >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return sign == 0x4000 ? -value : value;
    }
    if (converted.ec != std::errc())
        refuseField(res, row, col, "numeric field not convertible");
    return value;
}

double readValue(const PGresult* res, int row, int col, Wire w)
{
    // numeric has no fixed length and is checked by readNumeric itself. Every other value encoding
    // passes field's length check first.
    return w == Wire::Numeric ? readNumeric(res, row, col)
                              : binary::readReal(field(res, row, col, w), w);
}

}  // namespace

qint64 aggregate_table_step(const QString& table)
{
    const QString bare = bareTableName(table);
    if (bare == QLatin1String("tsdata_minutely"))
        return 60;
    if (bare == QLatin1String("tsdata_hourly"))
        return 3600;
    if (bare == QLatin1String("tsdata_daily"))
        return 86400;
    return 0;
}

std::pair<qint64, qint64> align_time_range(const AwareDateTime& start, const AwareDateTime& end,
                                           qint64 step, qint64 offset)
{
    if (step <= 0)
        throw DbError("alignment step must be positive");
    // Example: start 130, end 1290 (epoch seconds) and step 60 give (120, 1260) with offset 0, and
    // (90, 1290) with offset 30.
    const auto align = [&](const AwareDateTime& t) {
        return textfmt::floorDiv(t.epochSecondsFloor() - offset, step) * step + offset;
    };
    return {align(start), align(end)};
}

AggregateResult query_aggregated_tsdata(Connection& conn, const QString& table,
                                        const QString& value_column,
                                        const std::vector<qint64>& tag_ids,
                                        const AwareDateTime& start, const AwareDateTime& end)
{
    // A zero step doubles as the unknown-table test, so both names are refused before any SQL is
    // built.
    const qint64 step = aggregate_table_step(table);
    if (step == 0)
        throw DbError("unknown aggregate table: " + table.toStdString());
    if (!isDeclaredValueColumn(value_column))
        throw DbError("unknown aggregate value column: " + value_column.toStdString());

    // Names come from the declared sets above only; values travel as parameters.
    // A bucket overlaps [start, end] when its start lies in (start - step, end].
    const std::string sql = "SELECT time_stamp, tag_id, " + value_column.toStdString() +
                            " FROM public." + bareTableName(table).toStdString() +
                            " WHERE tag_id = ANY($1) AND time_stamp > $2 AND time_stamp <= $3"
                            " ORDER BY tag_id, time_stamp";
    // epoch_us counts microseconds, hence the factor. With step 60, start 08:00:30 gives lower
    // 07:59:30: the 08:00 bucket passes time_stamp > lower and the 07:59 bucket does not. Start
    // 08:00:00 gives lower 07:59:00, and the strict > drops the 07:59 bucket, which ends where the
    // window begins.
    AwareDateTime lower = start;
    lower.epoch_us -= step * 1000000;
    AggregateResult result(conn.execute(sql,
                                        {Param::int4Array(tag_ids), Param::timestamptz(lower),
                                         Param::timestamptz(end)},
                                        ResultFormat::Binary));
    // The result is built, and its columns checked, before the rollback. The PGresult stays
    // readable after the transaction ends.
    if (!conn.autocommit())
        conn.rollback();
    return result;
}

AggregateResult::AggregateResult(Result result) : result_(std::move(result))
{
    const PGresult* r = result_.get();
    // Exactly three columns are required, each in binary format, because every reader below
    // decodes binary fields.
    if (result_.columns() != 3)
        throw DbError("aggregate read returned " + std::to_string(result_.columns()) +
                      " columns, expected 3");
    for (int col = 0; col < 3; ++col)
        if (PQfformat(r, col) != 1)
            throw DbError("aggregate column " + std::string(PQfname(r, col)) + " is not binary");
    // The stamp's encoding is fixed, so only the check matters here. The tag and value encodings
    // are kept in tag_ and value_ for every later row read.
    columnWire(r, 0, {Wire::Timestamptz}, "timestamp with time zone");
    tag_ = columnWire(r, 1, {Wire::Int2, Wire::Int4, Wire::Int8}, "an integer");
    value_ = columnWire(r, 2, {Wire::Float4, Wire::Float8, Wire::Numeric},
                        "real, double precision or numeric");
}

qint64 AggregateResult::time_stamp(int row) const
{
    const PGresult* r = result_.get();
    if (PQgetisnull(r, row, 0))
        refuseField(r, row, 0, "NULL");
    const qint64 micros = binary::readInt64(field(r, row, 0, Wire::Timestamptz));
    // The server's infinite stamps, which no bucket has.
    if (micros == std::numeric_limits<qint64>::max() ||
        micros == std::numeric_limits<qint64>::min())
        refuseField(r, row, 0, "infinite time stamp");
    // Timestamptz travels as signed microseconds from PostgreSQL's epoch.
    // binary::kPostgresEpochOffsetUs shifts them onto the epoch of AggregateRows before the
    // division to seconds.
    return textfmt::floorDiv(micros + binary::kPostgresEpochOffsetUs, 1000000);
}

qint32 AggregateResult::tag_id(int row) const
{
    const PGresult* r = result_.get();
    if (PQgetisnull(r, row, 1))
        refuseField(r, row, 1, "NULL");
    // The tag id is read at its column's width and must then fit qint32, so a bigint 2147483648 is
    // refused.
    const qint64 tag = binary::readInteger(field(r, row, 1, tag_), tag_);
    if (tag < std::numeric_limits<qint32>::min() || tag > std::numeric_limits<qint32>::max())
        refuseField(r, row, 1, "tag id beyond 32 bits");
    return static_cast<qint32>(tag);
}

double AggregateResult::value(int row) const
{
    const PGresult* r = result_.get();
    return PQgetisnull(r, row, 2) ? std::numeric_limits<double>::quiet_NaN()
                                  : readValue(r, row, 2, value_);
}

AggregateRows fetch_aggregated_tsdata_raw(Connection& conn, const QString& table,
                                          const QString& value_column,
                                          const std::vector<qint64>& tag_ids,
                                          const AwareDateTime& start, const AwareDateTime& end)
{
    const AggregateResult result =
        query_aggregated_tsdata(conn, table, value_column, tag_ids, start, end);
    AggregateRows rows;
    // All three vectors are sized up front and filled by index. A DbError from any row abandons
    // the whole read, after the rollback has already happened.
    const int n = result.size();
    rows.time_stamp.resize(n);
    rows.tag_id.resize(n);
    rows.value.resize(n);
    for (int i = 0; i < n; ++i) {
        rows.time_stamp[i] = result.time_stamp(i);
        rows.tag_id[i] = result.tag_id(i);
        rows.value[i] = result.value(i);
    }
    return rows;
}

}  // namespace vontrel
