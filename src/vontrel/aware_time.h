#pragma once

#include <QtGlobal>
#include <string>

namespace vontrel {

// An instant with microsecond resolution, read at a fixed UTC offset (not a zone rule).
// QDateTime only has milliseconds, hence our own type.
struct AwareDateTime {
    qint64 epoch_us = 0;  // microseconds since 1970-01-01T00:00:00Z
    int offset_sec = 0;   // east of UTC positive

    double epochSeconds() const { return static_cast<double>(epoch_us) / 1e6; }
    // Whole seconds, truncated towards zero.
    qint64 epochSecondsTruncated() const { return epoch_us / 1000000; }
    // Whole seconds, floored.
    qint64 epochSecondsFloor() const;

    // "2025-12-18 08:00:00+08:00", with ".ffffff" when the microseconds are not zero;
    // also the text a timestamptz parameter is sent as.
    std::string text() const;

    bool operator==(const AwareDateTime& o) const { return epoch_us == o.epoch_us; }
    bool operator!=(const AwareDateTime& o) const { return epoch_us != o.epoch_us; }
    bool operator<(const AwareDateTime& o) const { return epoch_us < o.epoch_us; }
    bool operator>(const AwareDateTime& o) const { return epoch_us > o.epoch_us; }
    bool operator<=(const AwareDateTime& o) const { return epoch_us <= o.epoch_us; }
};

// Years 1..9999, as the date-time type the database layer speaks.
constexpr qint64 kMinEpochUs = -62135596800LL * 1000000;       // 0001-01-01T00:00:00Z
constexpr qint64 kMaxEpochUs = 253402300799LL * 1000000 + 999999;  // 9999-12-31T23:59:59.999999Z

}  // namespace vontrel
