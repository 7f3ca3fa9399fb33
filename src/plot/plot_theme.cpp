/*
 * Builds the two PlotTheme values, each taking its date label's text colour and its axis colour
 * from the same constant, so the label matches the axes.
 */
#include "plot/plot_theme.h"

#include "plot/plot_constants.h"

#include <QStringList>

#include <stdexcept>

QString date_label_style_sheet(const QString& text_colour)
{
    // For example "white" passes, and its line reads "color: white;" after the indent.
    if (!QColor::isValidColor(text_colour))
        throw std::invalid_argument("date_label_style_sheet: not a colour: " +
                                    text_colour.toStdString());
    const QString indent(plot_const::DATE_LABEL_SHEET_INDENT, QLatin1Char(' '));
    const QStringList declarations{QStringLiteral("background: transparent;"),
                                   QStringLiteral("color: ") + text_colour + QLatin1Char(';'),
                                   QStringLiteral("border: transparent;")};
    QString sheet = QStringLiteral("\n");
    for (const QString& declaration : declarations)
        sheet += indent + declaration + QLatin1Char('\n');
    // The trailing indent follows the last line feed, so the sheet ends in blanks rather than a
    // line feed.
    return sheet + indent;
}

PlotTheme light_theme()
{
    PlotTheme theme;
    theme.light = true;
    theme.application_style_sheet = QString();
    theme.background = QColor(plot_const::LIGHT_BACKGROUND);
    theme.date_label_style_sheet =
        date_label_style_sheet(QString::fromLatin1(plot_const::LIGHT_AXIS_COLOUR));
    theme.axis_colour = QColor(plot_const::LIGHT_AXIS_COLOUR);
    return theme;
}

PlotTheme dark_theme()
{
    PlotTheme theme;
    theme.light = false;
    // The dark theme also restyles the whole application; the light one sets an empty sheet.
    theme.application_style_sheet = dark_style_sheet();
    theme.background = QColor(plot_const::DARK_BACKGROUND);
    theme.date_label_style_sheet =
        date_label_style_sheet(QString::fromLatin1(plot_const::DARK_AXIS_COLOUR));
    theme.axis_colour = QColor(plot_const::DARK_AXIS_COLOUR);
    return theme;
}
