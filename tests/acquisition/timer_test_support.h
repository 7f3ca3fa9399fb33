#pragma once

// Helpers of the display-data timer tests: sample rows with known values, the shown tags and
// window in the shared records, counting services and fresh reads to compare held data with.

#include "acquisition/timer_services.h"
#include "shared/series_load.h"
#include "test_db.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace acqtest {

// Processes events until `done` holds; gives up after `limitMs` (a safety net against a hang,
// not a timing expectation). Returns done().
bool pumpUntil(const std::function<bool()>& done, int limitMs = 30000);
// Processes events for a short while, so that queued deliveries that are due have run.
void pumpFor(int ms);

// Raw sample value of a tag at a second, and minute/hour aggregate value at a bucket start.
float rawValue(qint64 tag, qint64 ts);
float minuteValue(qint64 tag, qint64 bucket);
float hourValue(qint64 tag, qint64 bucket);

// Rows of good quality for every second (minute, hour) of [from, to] and every tag.
void insertRaw(const testdb::ScratchDb& db, const std::vector<qint64>& tags, qint64 from,
               qint64 to);
void insertMinutely(const testdb::ScratchDb& db, const std::vector<qint64>& tags, qint64 from,
                    qint64 to);
void insertHourly(const testdb::ScratchDb& db, const std::vector<qint64>& tags, qint64 from,
                  qint64 to);

qint64 serverNow(const testdb::ScratchDb& db);
std::string idList(const std::vector<qint64>& ids);

// The first rows of table_data_global show `tags`, the others are empty.
void showTags(const std::vector<qint64>& tags);
// History mode with the window [end - duration, end].
void setHistoryWindow(qint64 end, qint64 duration);
// Runtime mode with a live window of `duration` refreshed every `fresh_rate` seconds.
void setRuntimeWindow(qint64 duration, int fresh_rate = 1);

struct Counters {
    std::atomic<int> connects{0};
    std::atomic<int> probes{0};
};
// The real connect and probe, counted.
acquisition::TimerServices countingServices(std::shared_ptr<Counters> counters);

// A read of the window on a connection of its own, as the timer's query would make it.
SeriesResult freshRead(const vontrel::ConnSettings& settings, const std::vector<qint64>& tags,
                       qint64 start, qint64 end, const QString& unit);
SeriesResult freshRead(const testdb::ScratchDb& db, const std::vector<qint64>& tags, qint64 start,
                       qint64 end, const QString& unit);

// Holds ACCESS EXCLUSIVE on public.tsdata from a second connection until release().
class TableLock {
public:
    explicit TableLock(const testdb::ScratchDb& db);
    void release();

private:
    vontrel::ConnectionPtr conn_;
};

// True once the backend `pid` waits for a lock.
bool backendWaitsForLock(const testdb::ScratchDb& db, int pid);

}  // namespace acqtest
