#pragma once

// The fixed numbers of the time bar: period presets, quick buttons, refresh periods, the rail's
// anchors and colours, and the icon files.

#include <QtGlobal>

#include <array>

// ---- Periods ------------------------------------------------------------------------------------

struct PeriodPreset {
    const char* label;  // the text of the combo item, the quick button and the map key
    qint64 seconds;
};

// Shortest first: the combo's order and the order a zoom steps through.
inline constexpr std::array<PeriodPreset, 18> PERIOD_PRESETS = {{
    {"5min", 5 * 60},
    {"15min", 15 * 60},
    {"30min", 30 * 60},
    {"1h", 1 * 3600},
    {"2h", 2 * 3600},
    {"4h", 4 * 3600},
    {"8h", 8 * 3600},
    {"12h", 12 * 3600},
    {"1d", 1 * 86400},
    {"2d", 2 * 86400},
    {"3d", 3 * 86400},
    {"7d", 7 * 86400},
    {"14d", 14 * 86400},
    {"30d", 30 * 86400},
    {"60d", 60 * 86400},
    {"90d", 90 * 86400},
    {"180d", 180 * 86400},
    {"365d", 365 * 86400},
}};

// Quick buttons, longest first.
inline constexpr std::array<const char*, 5> QUICK_PERIOD_LABELS = {"3d", "1d", "8h", "2h", "30min"};

// The period the selector shows when it is built.
inline constexpr qint64 INITIAL_PERIOD_SEC = 1800;

// Refresh period by window length: the first step whose bound (inclusive) is not below the
// length; longer windows refresh every LONG_WINDOW_FRESH_RATE_SEC.
struct FreshRateStep {
    qint64 up_to_seconds;
    int fresh_rate_sec;
};
inline constexpr std::array<FreshRateStep, 4> FRESH_RATE_STEPS = {{
    {3600, 1},
    {7200, 5},
    {28800, 10},
    {86400, 15},
}};
inline constexpr int LONG_WINDOW_FRESH_RATE_SEC = 20;

// ---- Time rail ----------------------------------------------------------------------------------

inline constexpr int RAIL_MINIMUM = 0;
inline constexpr int RAIL_MAXIMUM = 1000;
inline constexpr int RAIL_CENTRE = 500;  // stands for the rail's reference time

// Wall-clock offset of an anchor from the reference: whole days and hours.
struct RailAnchor {
    int position;
    int offset_days;
    int offset_hours;
    const char* label;
};

// Past on the left, future on the right; a month is 30 days, a year 365.
inline constexpr std::array<RailAnchor, 9> RAIL_ANCHORS = {{
    {60, -365, 0, "-1y"},
    {120, -30, 0, "-1m"},
    {200, -1, 0, "-1d"},
    {350, 0, -1, "-1h"},
    {500, 0, 0, "0"},
    {650, 0, 1, "+1h"},
    {800, 1, 0, "+1d"},
    {880, 30, 0, "+1m"},
    {940, 365, 0, "+1y"},
}};

// References are kept within the years 1 to 9999 (UTC), so that every anchor has a local time.
inline constexpr qint64 RAIL_EARLIEST_REFERENCE_SEC = -62135596800;  // 0001-01-01 00:00:00
inline constexpr qint64 RAIL_LATEST_REFERENCE_SEC = 253402300799;    // 9999-12-31 23:59:59

inline constexpr const char* RAIL_PAST_COLOR = "#1296DB";  // groove up to now, and the handle
inline constexpr const char* RAIL_FUTURE_COLOR = "gray";   // groove beyond now

// ---- Time bar -----------------------------------------------------------------------------------

// Resolved against the program's directory.
inline constexpr const char* PLAY_ICON_FILE = "./pics/play.svg";
inline constexpr const char* PAUSE_ICON_FILE = "./pics/pause.svg";
