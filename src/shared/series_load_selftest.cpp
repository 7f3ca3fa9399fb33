// series_load_selftest: the retrieval module's developer self-test, a small program of its own
// that nothing in the viewer runs or depends on.
//
// It connects (autocommit on), draws five distinct tag ids at random from 184..599, reads
// 2025-12-18 08:00:00 to 08:00:25 in the local time zone through fetch_tsdata_aligned_arrays and
// prints the tag ids, the first and last five time stamps and the first and last five rows of
// the value matrix.
//
// Settings come from the environment only; nothing about the server is written in this file:
//   SERIES_SELFTEST_HOST      server address                 (required, no default)
//   SERIES_SELFTEST_PASSWORD  password                       (no default; when unset, libpq's
//                                                             PGPASSWORD or ~/.pgpass apply)
//   SERIES_SELFTEST_PORT      port                           (default 37201)
//   SERIES_SELFTEST_USER      user                           (default postgres)
//   SERIES_SELFTEST_DBNAME    database                       (default tsdb_default)
// Exit status: 0 after printing, 1 when the connection or the read failed, 2 when a setting is
// missing or malformed.

#include "shared/series_load.h"
#include "support/text_format.h"
#include "vontrel/connection.h"

#include <fmt/format.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct SettingError {
    std::string text;
};

QString setting(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    if (v && *v)
        return QString::fromUtf8(v);
    if (!fallback)
        throw SettingError{std::string(name) + " is not set"};
    return QString::fromUtf8(fallback);
}

vontrel::ConnSettings settingsFromEnvironment()
{
    vontrel::ConnSettings s;
    s.host = setting("SERIES_SELFTEST_HOST", nullptr);
    s.password = setting("SERIES_SELFTEST_PASSWORD", "");
    const auto port = textfmt::parseInteger(setting("SERIES_SELFTEST_PORT", "37201"));
    if (!port || *port < 1 || *port > 65535)
        throw SettingError{"SERIES_SELFTEST_PORT is not a port number"};
    s.port = static_cast<int>(*port);
    s.user = setting("SERIES_SELFTEST_USER", "postgres");
    s.dbname = setting("SERIES_SELFTEST_DBNAME", "tsdb_default");
    s.autocommit = true;
    return s;
}

std::vector<qint64> randomTags(int count, qint64 lowest, qint64 highest)
{
    std::mt19937_64 gen{std::random_device{}()};
    std::uniform_int_distribution<qint64> pick(lowest, highest);
    std::vector<qint64> ids;
    std::set<qint64> seen;
    while (static_cast<int>(ids.size()) < count) {
        const qint64 id = pick(gen);
        if (seen.insert(id).second)
            ids.push_back(id);
    }
    return ids;
}

// Epoch seconds of a wall-clock reading in the local zone.
qint64 localEpoch(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<qint64>(std::mktime(&tm));
}

std::string rowText(const FloatMatrix& m, std::size_t row)
{
    std::string out = "[";
    for (std::size_t j = 0; j < m.cols(); ++j)
        out += (j ? " " : "") + fmt::format("{}", m.at(row, j));
    return out + "]";
}

// The first five and the last five indices of n (all of them when n <= 10).
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> headAndTail(std::size_t n)
{
    std::vector<std::size_t> head, tail;
    for (std::size_t i = 0; i < std::min<std::size_t>(5, n); ++i)
        head.push_back(i);
    for (std::size_t i = n > 5 ? n - 5 : 0; i < n; ++i)
        tail.push_back(i);
    return {head, tail};
}

}  // namespace

int main()
{
    vontrel::ConnSettings settings;
    try {
        settings = settingsFromEnvironment();
    } catch (const SettingError& e) {
        std::fprintf(stderr, "series_load_selftest: %s\n", e.text.c_str());
        return 2;
    }
    try {
        auto conn = vontrel::get_conn(settings, 30);
        const std::vector<qint64> tags = randomTags(5, 184, 599);
        const auto start = ts_to_aware(static_cast<double>(localEpoch(2025, 12, 18, 8, 0, 0)));
        const auto end = ts_to_aware(static_cast<double>(localEpoch(2025, 12, 18, 8, 0, 25)));
        const SeriesResult r = fetch_tsdata_aligned_arrays(*conn, tags, start, end);

        std::string ids;
        for (std::size_t i = 0; i < tags.size(); ++i)
            ids += (i ? ", " : "") + std::to_string(tags[i]);
        std::printf("Times = 0, RandomTags: [%s]\n", ids.c_str());

        const auto [head, tail] = headAndTail(r.times.size());
        std::string times = "times: [";
        for (std::size_t i : head)
            times += (i ? " " : "") + std::to_string(r.times[i]);
        times += "] ... [";
        for (std::size_t k = 0; k < tail.size(); ++k)
            times += (k ? " " : "") + std::to_string(r.times[tail[k]]);
        std::printf("%s]\n", times.c_str());

        std::printf("values:\n");
        for (std::size_t i : head)
            std::printf("%s\n", rowText(r.values, i).c_str());
        std::printf("...\n");
        for (std::size_t i : tail)
            std::printf("%s\n", rowText(r.values, i).c_str());
        conn->close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "series_load_selftest: %s\n", e.what());
        return 1;
    }
    return 0;
}
