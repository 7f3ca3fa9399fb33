#include "vontrel/tsdata.h"

#include "support/text_format.h"
#include "vontrel/binary_read.h"
#include "vontrel/db_error.h"

#include <cmath>
#include <limits>

namespace vontrel {
namespace {

QString bareTableName(const QString& table)
{
    return table.startsWith(QLatin1String("public.")) ? table.mid(7) : table;
}

bool isDeclaredValueColumn(const QString& column)
{
    return column == QLatin1String("first_value") || column == QLatin1String("avg_value") ||
           column == QLatin1String("max_value") || column == QLatin1String("min_value");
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
    const auto align = [&](const AwareDateTime& t) {
        return textfmt::floorDiv(t.epochSecondsFloor() - offset, step) * step + offset;
    };
    return {align(start), align(end)};
}

AggregateRows fetch_aggregated_tsdata_raw(Connection& conn, const QString& table,
                                          const QString& value_column,
                                          const std::vector<qint64>& tag_ids,
                                          const AwareDateTime& start, const AwareDateTime& end)
{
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
    AwareDateTime lower = start;
    lower.epoch_us -= step * 1000000;
    Result res = conn.execute(sql,
                              {Param::int4Array(tag_ids), Param::timestamptz(lower),
                               Param::timestamptz(end)},
                              ResultFormat::Binary);

    AggregateRows rows;
    const int n = res.rows();
    rows.time_stamp.resize(n);
    rows.tag_id.resize(n);
    rows.value.resize(n);
    for (int r = 0; r < n; ++r) {
        rows.time_stamp[r] = textfmt::floorDiv(binary::readTimestamptzMicros(res.raw(r, 0)), 1000000);
        rows.tag_id[r] = binary::readInt32(res.raw(r, 1));
        rows.value[r] = res.isNull(r, 2) ? std::numeric_limits<double>::quiet_NaN()
                                         : binary::readFloat8(res.raw(r, 2));
    }
    if (!conn.autocommit())
        conn.rollback();
    return rows;
}

}  // namespace vontrel
