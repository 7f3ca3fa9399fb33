#pragma once

// Fixed numbers and texts of the tag table.

#include <array>

namespace table_const {

// Columns in display order: field name of the tag row, English and Chinese header.
struct ColumnSpec {
    const char* field;
    const char* header_en;
    const char* header_zh;
};

inline constexpr std::array<ColumnSpec, 11> COLUMNS = {{
    {"DBID", "DBID", "DBID"},
    {"TagName", "Tag Name", "位号"},
    {"Description", "Description", "描述"},
    {"Cursor", "Cursor Value", "游标值"},
    {"Current", "Current Value", "当前值"},
    {"LowerLimit", "Low Limit", "显示下限"},
    {"UpperLimit", "High Limit", "显示上限"},
    {"Show", "Show", "显示"},
    {"Color", "Color", "颜色"},
    {"LineStyle", "Line Style", "线型"},
    {"LineWidth", "Line Width", "线宽"},
}};

constexpr const char* DEFAULT_LANGUAGE = "en";
constexpr const char* HEADER_STYLE = "QHeaderView::section { font-weight: bold; }";

// Columns holding a table item (text cells); the others hold one widget per row.
inline constexpr std::array<const char*, 7> ITEM_FIELDS = {
    "DBID", "TagName", "Description", "Cursor", "Current", "UpperLimit", "LowerLimit"};
// Columns the user never edits in place; a double-click on them opens the row menu instead.
inline constexpr std::array<const char*, 5> READONLY_FIELDS = {"DBID", "TagName", "Description",
                                                               "Cursor", "Current"};

// Columns of fixed width and the narrowest each may be (pixels); the tag name and description
// columns share what is left of the viewport.
struct FixedColumn {
    const char* field;
    int min_width_px;
};

inline constexpr std::array<FixedColumn, 9> FIXED_COLUMNS = {{
    {"DBID", 60},
    {"Cursor", 160},
    {"Current", 160},
    {"UpperLimit", 130},
    {"LowerLimit", 130},
    {"Show", 70},
    {"Color", 100},
    {"LineStyle", 130},
    {"LineWidth", 130},
}};

// Below this many spare pixels the two flexible columns are left as they are.
constexpr int MIN_SHARED_SPACE_PX = 100;

// Line widths offered per row (pixels).
inline constexpr std::array<const char*, 5> LINE_WIDTH_CHOICES = {"1", "2", "3", "4", "5"};
constexpr const char* LINE_WIDTH_COMBO_STYLE =
    "QComboBox { text-align: center; } QComboBox QAbstractItemView::item { text-align: center; }";

// Line-style pictures: size, the line drawn across them and its pen width (pixels).
constexpr int STYLE_PIXMAP_WIDTH = 100;
constexpr int STYLE_PIXMAP_HEIGHT = 20;
constexpr int STYLE_LINE_X1 = 10;
constexpr int STYLE_LINE_X2 = 90;
constexpr int STYLE_LINE_Y = 10;
constexpr int STYLE_PEN_WIDTH = 2;
constexpr const char* DEFAULT_STYLE_PEN_COLOR = "black";

// Digits after the point of cursor and current values, by the row's limit span: the first
// line whose bound the span exceeds; anything narrower (or NaN) gets FINEST_DECIMALS.
struct SpanPrecision {
    double span_above;
    int decimals;
};
inline constexpr std::array<SpanPrecision, 4> SPAN_PRECISION = {{
    {1000.0, 2},
    {100.0, 3},
    {10.0, 4},
    {1.0, 5},
}};
constexpr int FINEST_DECIMALS = 6;
constexpr const char* NO_VALUE_TEXT = "-";

// Limits written by the limit copy and the auto scaling, and shown in the menu.
constexpr int LIMIT_CELL_DECIMALS = 4;
constexpr int MENU_LIMIT_DECIMALS = 3;

// Defaults a row gets back when its tag is removed.
constexpr double DEFAULT_UPPER_LIMIT = 100.0;
constexpr double DEFAULT_LOWER_LIMIT = 0.0;

// Auto scaling: a column with fewer values is left alone; a flat curve gets this span around
// its value; the range grows by this fraction at both ends.
constexpr int AUTO_SCALE_MIN_SAMPLES = 5;
constexpr double FLAT_CURVE_SPAN = 2.0;
constexpr double AUTO_SCALE_MARGIN = 0.05;

// The "AutoScale" window entries: data fill bands numerator_start..numerator_end of
// denominator equal bands (band 1 at the top).
struct ScaleWindow {
    const char* label;
    int denominator;
    int numerator_start;
    int numerator_end;
    bool separator_after;
};

inline constexpr std::array<ScaleWindow, 10> SCALES = {{
    {"Full Window", 1, 1, 1, true},
    {"1/2 Window", 2, 1, 1, false},
    {"2/2 Window", 2, 2, 2, true},
    {"1/3 Window", 3, 1, 1, false},
    {"2/3 Window", 3, 2, 2, false},
    {"3/3 Window", 3, 3, 3, true},
    {"1/4 Window", 4, 1, 1, false},
    {"2/4 Window", 4, 2, 2, false},
    {"3/4 Window", 4, 3, 3, false},
    {"4/4 Window", 4, 4, 4, false},
}};

// Row menu texts.
constexpr const char* MENU_EDIT = "Add/Edit table";
constexpr const char* MENU_AUTOSCALE = "AutoScale";
constexpr const char* MENU_SET_RANGE_PREFIX = "Set Y range from ";
constexpr const char* MENU_SET_RANGE_TO = " to ";
constexpr const char* MENU_MOVE_UP = "Move Up";
constexpr const char* MENU_MOVE_DOWN = "Move Down";
constexpr const char* MENU_DELETE = "Delete row";
constexpr const char* MENU_COPY = "Copy cell to clipboard";

constexpr const char* VALUE_ERROR_PREFIX = "ValueError: ";

}  // namespace table_const
