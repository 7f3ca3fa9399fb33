#pragma once

// What the time cursor reads and where it may go; no widgets involved.

#include "shared/shared_state.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <optional>
#include <vector>

// The MAXLINE row values at the first time stamp not before `cursor`: a row without a tag, a
// tag without a column and a missing sample give NaN. nullopt when there are no time stamps or
// the cursor lies before the first or after the last (both ends belong to the range).
std::optional<QVector<double>> cursor_values(double cursor, const GraphData& graph,
                                             const std::vector<TableDatum>& rows);

// `pos` pulled into [lower, upper].
double clamp_to_range(double pos, double lower, double upper);

// Where one wheel event moves the cursor: `delta` eighths of a degree (120 a notch), each notch
// one `step_sec`, clamped to the visible range.
double wheel_target(double current, int delta, int step_sec, double lower, double upper);

// Seconds per wheel notch for a sample unit ("sec", "min", "hour", "day", any letter case);
// 1 for any other text.
int step_for_unit(const QString& unit);

// The time the zoom entries hand over: the cursor truncated toward zero to a whole second, plus
// one (a cursor at T or T + 0.7 gives T + 1).
qint64 cursor_zoom_time(double cursor);

// Left edge of the cursor's date label: starting at the cursor near the left edge, ending at
// it near the right edge, centred on it otherwise; truncated toward zero.
int date_label_left(double cursor_px, int label_width, int window_width);
