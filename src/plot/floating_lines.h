#pragma once

// What the floating value window shows and how it may change, without widgets.

#include "shared/shared_state.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

#include <optional>
#include <vector>

namespace floating_pad {

// The window's style sheet: rounded corners, transparent borderless labels of `font_size_px`,
// a bold title.
QString overlay_style_sheet(int font_size_px);

// "-" for NaN, else fixed-point with two decimals ("3.14", "-0.00").
QString value_text(double value);

// One row's line: a square in the row's colour, a blank, the name, ": " and the value in bold;
// all on a yellow highlight when the row's curve is hovered.
struct ValueLine {
    QColor colour;  // of the square
    QString name;   // Description, or TagName when that is empty; a long one's start
    QString value;  // a value_text
    bool highlighted = false;

    bool operator==(const ValueLine& o) const
    {
        return colour == o.colour && name == o.name && value == o.value &&
               highlighted == o.highlighted;
    }
    bool operator!=(const ValueLine& o) const { return !(*this == o); }
};

// The line as rich text, the name escaped; the colour is written as "#rrggbb".
QString rich_text(const ValueLine& line);

// The value row `index` shows: its Current in "realtime" mode; in "cursor" mode entry `index`
// of `cursor_values` when there is one; NaN otherwise (any other mode included).
double row_value(const QString& mode, const TableDatum& row, const QVector<double>& cursor_values,
                 int index);

// One entry per row (at most MAXLINE): the line to show, or nullopt for a row that is not
// shown (Show false or no tag).
std::vector<std::optional<ValueLine>> value_lines(const std::vector<TableDatum>& rows,
                                                const QString& mode,
                                                const QVector<double>& cursor_values,
                                                int highlight_row);

// The font size after a change by `delta` pixels, or nullopt when it would leave 8..40 (a
// request out of range is dropped, not clamped).
std::optional<int> font_size_after(int current, int delta);

// Font steps of a wheel turn: the vertical angle delta over 120, floored (-60 gives -1).
int wheel_font_steps(int angle_delta_y);

// Top-left corner of a window of `size` dragged to `wanted` inside a parent of `parent_size`:
// each coordinate kept within 0..parent - size, and 0 when the window is the larger.
QPoint clamped_position(const QPoint& wanted, const QSize& size, const QSize& parent_size);

}  // namespace floating_pad
