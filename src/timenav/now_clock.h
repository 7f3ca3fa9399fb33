#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

// "Now" as microseconds since the Unix epoch. The rail and the time bar take it as a parameter
// so that tests can run them on a fake clock.
using NowClock = std::function<qint64()>;

inline qint64 system_now_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
