/*
 * Formats an AwareDateTime as local date-time text at its fixed UTC offset, working in 64-bit
 * microseconds without QDateTime. text() shifts the instant by the offset, splits it into whole
 * days, seconds of day and leftover microseconds, converts the days with civilFromDays, and writes
 * each field with appendPadded.
 */
#include "vontrel/aware_time.h"

#include "support/text_format.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace vontrel {
namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d)
{
    // Moves day 0 to 0000-03-01, so each 146097-day era starts in March and a leap day ends its
    // year. Example: z 0 gives era 4, day of era 135080, year of era 369 and day of year 306,
    // hence 1970-01-01.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months were counted from March, so January and February belong to the following year.
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

void appendPadded(std::string& out, qint64 value, int width)
{
    std::array<char, 24> buf{};
    // Any qint64 needs at most 20 characters, so the 24-byte buffer always suffices.
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    (void)ec;
    const int len = static_cast<int>(end - buf.data());
    out.append(static_cast<std::size_t>(width > len ? width - len : 0), '0');
    out.append(buf.data(), end);
}

}  // namespace

qint64 AwareDateTime::epochSecondsFloor() const { return textfmt::floorDiv(epoch_us, 1000000); }

std::string AwareDateTime::text() const
{
    const qint64 localUs = epoch_us + static_cast<qint64>(offset_sec) * 1000000;
    const qint64 localSec = textfmt::floorDiv(localUs, 1000000);
    // Example: epoch_us -1 at offset 0 gives localSec -1 and micros 999999, printed as 1969-12-31
    // 23:59:59.999999+00:00.
    const qint64 micros = localUs - localSec * 1000000;
    const qint64 days = textfmt::floorDiv(localSec, 86400);
    const qint64 secOfDay = localSec - days * 86400;
    qint64 year;
    unsigned month, day;
    civilFromDays(days, year, month, day);

    std::string out;
    out.reserve(32);
    appendPadded(out, year, 4);
    out += '-';
    appendPadded(out, month, 2);
    out += '-';
    appendPadded(out, day, 2);
    out += ' ';
    appendPadded(out, secOfDay / 3600, 2);
    out += ':';
    appendPadded(out, secOfDay / 60 % 60, 2);
    out += ':';
    appendPadded(out, secOfDay % 60, 2);
    if (micros != 0) {
        out += '.';
        appendPadded(out, micros, 6);
    }
    const int absOffset = std::abs(offset_sec);
    out += offset_sec < 0 ? '-' : '+';
    appendPadded(out, absOffset / 3600, 2);
    out += ':';
    appendPadded(out, absOffset / 60 % 60, 2);
    if (absOffset % 60 != 0) {
        out += ':';
        appendPadded(out, absOffset % 60, 2);
    }
    return out;
}

}  // namespace vontrel
