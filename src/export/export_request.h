#pragma once

// The pure parts of an export request: reading the export list, the refusals, the proposed
// file name and the confirmation text.

#include "export/export_info.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace csv_export {

struct ExportTags {
    std::vector<qint64> ids;  // per entry, in row order
    QStringList names;        // CSV column names, same order
};

// Each entry's tag id (the text before the first colon) and column name (the text between that
// colon and the first "(", stripped). Throws std::invalid_argument for an entry whose id part
// is no integer.
ExportTags read_export_tags(const QStringList& labels);

// The first refusal that applies, as the text of the "Export Error" box: an empty list, an end
// not after the start, a range over max_duration_seconds. nullopt when the request may go on.
std::optional<QString> request_refusal(std::size_t tag_count, qint64 start, qint64 end);

// The sampling field read as a decimal integer (white space around it allowed), unchecked
// otherwise. Throws std::invalid_argument for any other text, the empty text included.
qint64 parse_sampling_step(const QString& text);

// "export_" + the local time of `end` as %Y%m%d_%H%M%S + ".csv", without a directory.
QString proposed_file_name(qint64 end);

// The local wall-clock reading of an instant, counted in seconds as if it were UTC.
qint64 wall_clock_seconds(qint64 epoch);

// "<d> days, <h> hours, <m> minutes" between the wall-clock readings of start and end (so a
// range across a daylight-saving change differs from end - start by the offset change); days
// are rounded down, left-over seconds are dropped.
QString duration_text(qint64 start, qint64 end);

// The seven lines of the "Export Confirmation" question.
QString confirmation_text(const ExportInfo& info);

}  // namespace csv_export
