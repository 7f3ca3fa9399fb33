/*
 * Pure helpers that FloatingDataWindow calls to build the overlay. One set builds the style sheet
 * and each value line's rich text. Another picks a row's value by mode and turns the shared rows
 * into at most MAXLINE optional lines. The rest bound the font size, turn wheel angles into steps
 * and keep a dragged window inside its parent.
 */
#include "plot/floating_lines.h"

#include "plot/plot_constants.h"
#include "support/text_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace floating_pad {

QString overlay_style_sheet(int font_size_px)
{
    // Each rule line is indented by these spaces; the sheet starts with a newline and ends with
    // eight spaces.
    const QString outer(12, QLatin1Char(' '));
    const QString inner(16, QLatin1Char(' '));
    const QStringList lines{
        outer + QStringLiteral("QWidget {"),
        inner + QStringLiteral("border-radius: 6px;"),
        outer + QStringLiteral("}"),
        outer + QStringLiteral("QLabel {"),
        inner + QStringLiteral("background-color: transparent;"),
        inner + QStringLiteral("font-family: \"Segoe UI\", Arial;"),
        inner + QStringLiteral("font-size: ") + textfmt::fixedText(font_size_px, 0) +
            QStringLiteral("px;"),
        inner + QStringLiteral("padding: 0px;"),
        inner + QStringLiteral("border: none;"),
        outer + QStringLiteral("}"),
        outer + QStringLiteral("QLabel#TitleLabel {"),
        inner + QStringLiteral("font-weight: bold;"),
        inner + QStringLiteral("padding-bottom: 4px;"),
        outer + QStringLiteral("}"),
    };
    QString sheet = QStringLiteral("\n");
    for (const QString& line : lines)
        sheet += line + QLatin1Char('\n');
    return sheet + QString(8, QLatin1Char(' '));
}

QString value_text(double value)
{
    // row_value returns NaN when it has no value, so such lines show a dash.
    if (std::isnan(value))
        return QStringLiteral("-");
    return textfmt::fixedText(value, plot_const::FLOATING_VALUE_DECIMALS);
}

QString rich_text(const ValueLine& line)
{
    // A square in the row's colour comes first; the name is HTML-escaped so that characters like <
    // or & in a tag name show as they are.
    const QString text = QStringLiteral("<span style=\"color:") + line.colour.name() +
                         QStringLiteral(";\">\u25A0</span> <span>") + line.name.toHtmlEscaped() +
                         QStringLiteral(": </span><span style=\"font-weight:bold;\">") +
                         line.value + QStringLiteral("</span>");
    if (!line.highlighted)
        return text;
    // A highlighted line is wrapped whole in one more span with the highlight background and text
    // colours.
    return QStringLiteral("<span style=\"background-color:") +
           QLatin1String(plot_const::FLOATING_HIGHLIGHT_BACKGROUND) + QStringLiteral("; color:") +
           QLatin1String(plot_const::FLOATING_HIGHLIGHT_TEXT) + QStringLiteral(";\">") + text +
           QStringLiteral("</span>");
}

double row_value(const QString& mode, const TableDatum& row, const QVector<double>& cursor_values,
                 int index)
{
    // Realtime ignores cursor_values. Cursor mode uses the row's index, so empty cursor values
    // make every line show a dash, as does any other mode.
    if (mode == QLatin1String(plot_const::FLOATING_MODE_REALTIME))
        return row.Current;
    if (mode == QLatin1String(plot_const::FLOATING_MODE_CURSOR) && index >= 0 &&
        index < cursor_values.size())
        return cursor_values[index];
    return std::numeric_limits<double>::quiet_NaN();
}

std::vector<std::optional<ValueLine>> value_lines(const std::vector<TableDatum>& rows,
                                                  const QString& mode,
                                                  const QVector<double>& cursor_values,
                                                  int highlight_row)
{
    // The cap keeps line i in step with value label i, since there are only MAXLINE labels.
    const int count = std::min(static_cast<int>(rows.size()), MAXLINE);
    std::vector<std::optional<ValueLine>> lines(count);
    for (int i = 0; i < count; ++i) {
        const TableDatum& row = rows[i];
        // A skipped row stays nullopt, which hides its label.
        if (!row.Show || row.DBID < 0)
            continue;
        ValueLine line;
        line.colour = QColor(row.Color);
        // A description from a screenshot file may be megabytes long: the line shows its start.
        line.name = textfmt::textStart(row.Description.isEmpty() ? row.TagName : row.Description,
                                       textfmt::SHOWN_TEXT_MAX_CHARS, false);
        line.value = value_text(row_value(mode, row, cursor_values, i));
        // highlight_row -1 matches no index.
        line.highlighted = i == highlight_row;
        lines[i] = std::move(line);
    }
    return lines;
}

std::optional<int> font_size_after(int current, int delta)
{
    // Adding in 64 bits keeps an extreme delta from overflowing int before the range check.
    const qint64 size = qint64(current) + delta;
    if (size < plot_const::FLOATING_FONT_MIN_PX || size > plot_const::FLOATING_FONT_MAX_PX)
        return std::nullopt;
    return static_cast<int>(size);
}

int wheel_font_steps(int angle_delta_y)
{
    return static_cast<int>(
        textfmt::floorDiv(angle_delta_y, static_cast<qint64>(plot_const::WHEEL_NOTCH_DELTA)));
}

QPoint clamped_position(const QPoint& wanted, const QSize& size, const QSize& parent_size)
{
    // The upper bound first, so a window larger than its parent sticks to 0.
    const int x = std::max(0, std::min(wanted.x(), parent_size.width() - size.width()));
    // With the upper bound taken first, a parent 800 wide and a window 200 wide turn a wanted x of
    // 700 into 600, while a window 900 wide gives -100, which the max then raises to 0.
    const int y = std::max(0, std::min(wanted.y(), parent_size.height() - size.height()));
    return QPoint(x, y);
}

}  // namespace floating_pad
