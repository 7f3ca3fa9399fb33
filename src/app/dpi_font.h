#pragma once

class QApplication;

// The application font's point size scaled by dpi / 96, unrounded: 9 at 120 dpi gives 11.25.
double scaled_point_size(int pointSize, double logicalDpi);

// Scales the application font once by the primary screen's logical DPI, before any window
// exists; later screen changes are not followed. A font sized in pixels is left alone.
void adjust_font_for_dpi(QApplication& app);
