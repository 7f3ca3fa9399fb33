#pragma once

// Pens built from a row's settings, which may come from outside files: every input is checked.

#include <QPen>
#include <QString>

// A cosmetic pen: `color` ("#rrggbb"; black when it is no colour), `style` (a Qt pen style
// value from NoPen to DashDotDotLine; anything else draws solid) and `width` in pixels kept
// within MIN_PEN_WIDTH_PX..MAX_PEN_WIDTH_PX.
QPen curve_pen(const QString& color, int style, int width);

// Width of a row's curve: its own width, or when it is the hovered row max(width + 2, 2).
int curve_width(int line_width, bool hovered);
