#pragma once

#include <QtGlobal>

#include <optional>

class QWidget;

struct CustomRange {
    qint64 start_ts;  // epoch seconds
    qint64 end_ts;
};

// Object names of the dialog's two editors.
inline constexpr const char* CUSTOM_RANGE_START_EDIT = "start_time_edit";
inline constexpr const char* CUSTOM_RANGE_END_EDIT = "end_time_edit";

// Asks for a time range in local time, preset to the `duration_sec` seconds that end at
// `now_sec`. The two editors' times in whole epoch seconds when the dialog is accepted, in
// whatever order the user left them; nullopt when it is cancelled or closed.
std::optional<CustomRange> ask_custom_range(QWidget* parent, qint64 now_sec, qint64 duration_sec);
