/*
 * Holds a replaceable clock function pointer, with steady_clock seconds as the default. Reads are
 * relaxed atomic loads, and a swap maps nullptr back to the default.
 */
#include "shared/series_clock.h"

#include <atomic>
#include <chrono>

namespace series_load {
namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<MonotonicClock> installedClock{&steadySeconds};

}  // namespace

double monotonic_seconds() { return installedClock.load(std::memory_order_relaxed)(); }

MonotonicClock set_monotonic_clock(MonotonicClock clock)
{
    return installedClock.exchange(clock ? clock : &steadySeconds);
}

}  // namespace series_load
