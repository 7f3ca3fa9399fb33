#pragma once

#include "timenav/now_clock.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtGlobal>

constexpr qint64 US = 1'000'000;
constexpr qint64 HOUR_US = 3600 * US;
constexpr qint64 DAY_US = 24 * HOUR_US;

// A clock the test moves by hand.
struct FakeClock {
    qint64 now_us = 0;
    NowClock fn()
    {
        return [this] { return now_us; };
    }
};

// An instant given as a UTC date and time, in epoch microseconds.
inline qint64 utc_us(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch() * US;
}
