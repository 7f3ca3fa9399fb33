#pragma once

// The plot's light and dark themes: what each sets, without widgets.

#include <QColor>
#include <QString>

struct PlotTheme {
    bool light = true;
    // For the whole application: empty restores the platform's own look.
    QString application_style_sheet;
    QColor background;
    // Of the cursor's date label: transparent, text in the theme's colour.
    QString date_label_style_sheet;
    // Axis lines, ticks, tick labels; the grid in this colour at GRID_ALPHA.
    QColor axis_colour;
};

PlotTheme light_theme();
PlotTheme dark_theme();

// The date label's style sheet: a line feed, then each declaration indented by 33 blanks and
// ended by a line feed, then 33 blanks. Throws std::invalid_argument when `text_colour` is not
// a colour Qt knows, so no other text reaches the sheet.
QString date_label_style_sheet(const QString& text_colour);

// A style sheet for the standard Qt 5 widgets with dark backgrounds and light text, its window
// colour the dark plot background.
const QString& dark_style_sheet();
