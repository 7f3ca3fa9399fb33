#pragma once

// Lookups in the period presets, apart from the selector widget.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace periods {

// Refresh period in seconds for a window of this length (1 for zero or negative lengths).
int get_fresh_rate(qint64 duration_seconds);

// Index into PERIOD_PRESETS of a label, or of the first preset of exactly this length.
std::optional<int> index_of_label(const QString& label);
std::optional<int> index_of_seconds(qint64 seconds);
// Window length of the preset a label names.
std::optional<qint64> seconds_of_label(const QString& label);

// The preset a zoom step moves to from `index`: direction 1 one shorter, -1 one longer.
// nullopt for any other direction and for a step past either end.
std::optional<int> zoom_target(int index, int direction);

QString label_at(int index);

}  // namespace periods
