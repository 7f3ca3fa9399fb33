/*
 * Scales the application font for the screen's logical DPI, keeping the arithmetic apart from the
 * step that reads the screen.
 */
#include "app/dpi_font.h"

#include "app/app_constants.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

double scaled_point_size(int pointSize, double logicalDpi)
{
    const double scaling_factor = logicalDpi / app_const::BASE_DPI;
    return pointSize * scaling_factor;
}

void adjust_font_for_dpi(QApplication& app)
{
    const QScreen* screen = app.primaryScreen();
    QFont default_font = app.font();
    // pointSize() is -1 for a font sized in pixels, so such a font, or a missing screen, leaves
    // the font unchanged.
    if (!screen || default_font.pointSize() <= 0)
        return;
    default_font.setPointSizeF(
        scaled_point_size(default_font.pointSize(), screen->logicalDotsPerInch()));
    app.setFont(default_font);
}
