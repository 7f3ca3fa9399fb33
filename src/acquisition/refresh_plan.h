#pragma once

// The per-refresh decision of the display-data timer: what to do with the held window, as a
// pure function of what is held and what is asked for.

#include "shared/shared_state.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

namespace acquisition {

// What the shared graph data hold, as the decision sees it.
struct HeldWindow {
    const std::map<int, int>& address;      // tag id -> column
    const QString& sample_unit;
    const std::vector<qint64>& time_array;  // ascending
};

// "reload_all", "subset", "left_extend" or "right_extend" for the window [start, end] of the
// tags `tags` at `sample_unit`. The held data count up to their fifth-last stamp only, since a
// right extension re-reads the five newest rows.
QString decide_refresh(const HeldWindow& held, const std::vector<qint64>& tags,
                       const QString& sample_unit, qint64 start, qint64 end);

// The stamp a right extension reads from: the fifth-last held one. Needs at least five stamps.
qint64 right_extension_start(const std::vector<qint64>& time_array);

// "sec" up to 12 h + 10 s, "min" up to 30 d + 10 s, "hour" beyond.
QString sample_unit_for(qint64 duration_sec);

// The aggregate table an aggregate unit reads ("tsdata_minutely" for "min", "tsdata_hourly" for
// "hour"); none for "sec" and unknown units.
std::optional<QString> aggregate_table_of(const QString& sample_unit);

// The grid step in seconds of a sample unit's rows: its table's step, else 1.
qint64 grid_step_of(const QString& sample_unit);

// The tag ids of the used rows, each once, ascending: the column order then depends on the set
// of tags alone, so a reordered table keeps its held data.
std::vector<qint64> displayed_tag_ids(const std::vector<TableDatum>& rows);

// Equal as sets (order and repeats ignored).
bool same_tag_set(const std::vector<qint64>& a, const std::vector<qint64>& b);

// Tag id -> position in `tags`.
std::map<int, int> column_map(const std::vector<qint64>& tags);

}  // namespace acquisition
