#pragma once

// Fixed numbers of the trend plot.

namespace plot_const {

// Every curve is drawn into this fixed vertical view: LowerLimit at 0, UpperLimit at 100.
constexpr double VIEW_BOTTOM = 0.0;
constexpr double VIEW_TOP = 100.0;
// Where values beyond the limits are drawn: one unit outside the view.
constexpr double ABOVE_VIEW = 101.0;
constexpr double BELOW_VIEW = -1.0;

// The time axis carries this many labelled ticks, the first and last on the range ends.
constexpr int TIME_TICK_COUNT = 7;
// Window shown before any data: the whole seconds now - 1000 .. now - 1.
constexpr int FALLBACK_WINDOW_SEC = 1000;
// A single time stamp is shown in the middle of a range of stamp +- this (seconds), because
// the axis ignores a range whose ends are equal.
constexpr double SINGLE_STAMP_HALF_RANGE_SEC = 1.0;
// Local date-time of a time tick: time over date.
constexpr const char* TICK_LABEL_FORMAT = "%H:%M:%S\n%Y-%m-%d";

// The cursor starts this many seconds before the construction time.
constexpr int CURSOR_START_OFFSET_SEC = 5;
constexpr const char* CURSOR_LABEL_FORMAT = "%Y-%m-%d %H:%M:%S";
constexpr int CURSOR_PEN_WIDTH_PX = 2;
// Top edge of the cursor's date label, in widget pixels; the label sits in the top margin.
constexpr int CURSOR_LABEL_TOP_PX = 1;
// Eighths of a degree in one standard wheel notch.
constexpr double WHEEL_NOTCH_DELTA = 120.0;

// Room above the plot area for the cursor's date label.
constexpr int TOP_MARGIN_PX = 20;
// Preferred height: the floating value window with a line for each of the sixteen rows fits
// between its place near the top and the time axis labels. Above the table in the viewer this
// gives the plot most of the main window's default height.
constexpr int PREFERRED_HEIGHT_PX = 480;
// Opacity of the grid lines (0..255, 0.3 of full).
constexpr int GRID_ALPHA = 77;

// Hover: a curve counts when one of its samples near the pointer's time is this close (pixels).
constexpr int HOVER_PIXEL_RADIUS = 9;
// Samples looked at on either side of the pointer's time.
constexpr int HOVER_SAMPLES_BEFORE = 4;
constexpr int HOVER_SAMPLES_AFTER = 4;
// A hovered curve is drawn this much wider, and at least HOVER_MIN_WIDTH_PX.
constexpr int HOVER_EXTRA_WIDTH_PX = 2;
constexpr int HOVER_MIN_WIDTH_PX = 2;

// Pens built from row settings are kept within these widths, so that a width read from an
// outside file cannot make the rasteriser stall (widest row width 20 plus the hover's 2).
constexpr int MIN_PEN_WIDTH_PX = 1;
constexpr int MAX_PEN_WIDTH_PX = 22;

// The y-scale labels: six, at these heights of the view, bottom to top.
constexpr int Y_LABEL_COUNT = 6;
constexpr double Y_LABEL_STEP = 20.0;
constexpr const char* Y_LABEL_FONT_FAMILY = "Arial";
constexpr int Y_LABEL_FONT_POINTS = 12;

// Name of the buffered layer holding the cursor and the y-scale labels, so that moving the
// cursor repaints only that layer and never the curves.
constexpr const char* CURSOR_LAYER = "cursor";

// ---- Context menu and themes --------------------------------------------------------------

// zoom_in_signal's direction for "Zoom In" and "Zoom Out".
constexpr int ZOOM_IN_DIRECTION = 1;
constexpr int ZOOM_OUT_DIRECTION = -1;
// Plot backgrounds; the dark one is also the dark style sheet's window colour.
constexpr const char* LIGHT_BACKGROUND = "#eaeaea";
constexpr const char* DARK_BACKGROUND = "#19232d";
// Axis lines, ticks, tick labels and (at GRID_ALPHA) grid lines.
constexpr const char* LIGHT_AXIS_COLOUR = "black";
constexpr const char* DARK_AXIS_COLOUR = "white";
constexpr int AXIS_PEN_WIDTH_PX = 1;
// Indent of each declaration in the date label's style sheet.
constexpr int DATE_LABEL_SHEET_INDENT = 33;

// ---- Screen CSV file ------------------------------------------------------------------------

constexpr const char* SCREEN_CSV_TIME_FORMAT = "%Y-%m-%d %H:%M:%S";
// Proposed file name, from the local time of the export.
constexpr const char* SCREEN_CSV_NAME_FORMAT = "screen_export_%Y_%m_%d_%H_%M_%S.csv";
// Gaps before a series' first value are written as this.
constexpr double SCREEN_CSV_LEADING_FILL = 0.0;

// ---- Floating value window ------------------------------------------------------------------

constexpr const char* FLOATING_MODE_CURSOR = "cursor";
constexpr const char* FLOATING_MODE_REALTIME = "realtime";
constexpr const char* FLOATING_TITLE_CURSOR = "Cursor Value";
constexpr const char* FLOATING_TITLE_REALTIME = "Current Value";
// Where the plot puts its window, in plot pixels.
constexpr int FLOATING_START_X = 60;
constexpr int FLOATING_START_Y = 20;
// Label font size in pixels: start, limits, and the step of the menu's font entries.
constexpr int FLOATING_FONT_PX = 12;
constexpr int FLOATING_FONT_MIN_PX = 8;
constexpr int FLOATING_FONT_MAX_PX = 40;
constexpr int FLOATING_MENU_FONT_STEP_PX = 2;
constexpr int FLOATING_MARGIN_PX = 8;
constexpr int FLOATING_SPACING_PX = 4;
// The hovered row's line: yellow behind near-black text.
constexpr const char* FLOATING_HIGHLIGHT_BACKGROUND = "#ffd43b";
constexpr const char* FLOATING_HIGHLIGHT_TEXT = "#111";
// Value texts: fixed-point with this many decimals whatever the row's limits.
constexpr int FLOATING_VALUE_DECIMALS = 2;

}  // namespace plot_const
