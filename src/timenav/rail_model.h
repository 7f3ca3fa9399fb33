#pragma once

// What the time rail knows and decides, apart from the widget: its reference time (the end of
// the window it last chose or was told about, shown at the centre), the position of the
// current time on its scale, and the rule that turns a released handle into a new window end.

#include "timenav/now_clock.h"

#include <QtGlobal>

class RailModel {
public:
    // What a release announces: this value asks for the live display, any other value is the
    // chosen window end in epoch seconds.
    static constexpr qint64 BACK_TO_NOW = -1;

    explicit RailModel(NowClock clock);

    // The reference in epoch microseconds.
    qint64 reference_us() const { return reference_us_; }
    // The position of the current time as last computed, or the centre when the reference
    // was last set to the current time.
    double split_value() const { return split_value_; }

    // The position of the current time under the present reference (60 to 940, unrounded).
    double time2slider() const;
    // The instant at a position under the present reference, in epoch microseconds.
    qint64 slider2time(int position) const;

    // The reference becomes the current time.
    void set_to_now();
    // The reference becomes the given instant (kept within the years 1 to 9999).
    void move_to(qint64 epoch_sec);
    // The handle let go at `value`: right of the current time means back to the live display;
    // at or left of it, the time under the handle becomes the reference. Returns what the
    // rail announces: BACK_TO_NOW or the new reference in whole seconds (truncated toward zero).
    qint64 release_at(int value);

private:
    NowClock clock_;
    qint64 reference_us_;
    double split_value_;
};
