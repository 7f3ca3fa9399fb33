#pragma once

// Helpers of the series_load tests: aware times, a connection that records and injects faults,
// and a scripted monotonic clock.

#include "shared/series_clock.h"
#include "vontrel/connection.h"
#include "vontrel/db_error.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace seriestest {

constexpr int kShanghai = 8 * 3600;
// 2025-12-18 08:00:00 at +08:00.
constexpr qint64 kDay = 1766016000;

// Equal sizes and elements, NaN equal to NaN.
inline bool sameFloats(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

inline vontrel::AwareDateTime at(double epochSec, int offset = kShanghai)
{
    return {static_cast<qint64>(std::llround(epochSec * 1e6)), offset};
}

// A real connection that counts statements and rollbacks, keeps what was sent, and can make
// its rollbacks fail (after counting them).
class RecordingConnection : public vontrel::Connection {
public:
    using Connection::Connection;

    vontrel::Result execute(const std::string& sql, const std::vector<vontrel::Param>& params,
                            vontrel::ResultFormat format) override
    {
        ++statements;
        lastSql = sql;
        lastParams = params;
        lastFormat = format;
        return Connection::execute(sql, params, format);
    }
    void rollback() override
    {
        ++rollbacks;
        if (failRollback)
            throw vontrel::DbError("injected rollback failure");
        Connection::rollback();
    }

    int statements = 0;
    int rollbacks = 0;
    bool failRollback = false;
    std::string lastSql;
    std::vector<vontrel::Param> lastParams;
    vontrel::ResultFormat lastFormat = vontrel::ResultFormat::Text;
};

// While it lives, the retrieval clock returns the given readings in turn (the last one
// repeated), so a call can be made to take an exact time.
class ScriptedClock {
public:
    explicit ScriptedClock(std::vector<double> readings)
    {
        readings_() = std::move(readings);
        next_() = 0;
        previous_ = series_load::set_monotonic_clock(&read);
    }
    ~ScriptedClock() { series_load::set_monotonic_clock(previous_); }
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;

    std::size_t reads() const { return next_(); }

private:
    static std::vector<double>& readings_()
    {
        static std::vector<double> r;
        return r;
    }
    static std::size_t& next_()
    {
        static std::size_t n = 0;
        return n;
    }
    static double read()
    {
        const auto& r = readings_();
        const std::size_t i = next_() < r.size() ? next_() : r.size() - 1;
        ++next_();
        return r.empty() ? 0.0 : r[i];
    }

    series_load::MonotonicClock previous_ = nullptr;
};

}  // namespace seriestest
