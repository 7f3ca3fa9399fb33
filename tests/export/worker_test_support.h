#pragma once

// Runs an export worker to its end and records what it did: its progress values, the
// connections it opened, the chunks it read and its pauses (which take no time here). Hooks run
// on the export's thread at a chosen read, so a test can stop the export or break the database
// at an exact point.

#include "export/worker_thread.h"

#include <QSignalSpy>

#include <atomic>
#include <functional>
#include <vector>

namespace exporttest {

struct RunOutcome {
    std::vector<int> progress;
    int finished = 0;
};

inline RunOutcome runToEnd(WorkerThread& worker)
{
    QSignalSpy progress(&worker, &WorkerThread::progress_updated);
    QSignalSpy finished(&worker, &QThread::finished);
    worker.start();
    worker.wait();
    RunOutcome outcome;
    for (const QList<QVariant>& args : progress)
        outcome.progress.push_back(args.at(0).toInt());
    outcome.finished = finished.count();
    return outcome;
}

class ServiceRecorder {
public:
    int opens = 0;
    int pauses = 0;
    std::vector<std::size_t> chunkSizes;
    vontrel::ConnectionPtr connection;
    std::function<void()> beforeOpen;
    // Called with the 1-based number of the read, before it runs.
    std::function<void(int)> beforeFetch;
    // May change what a read returned.
    std::function<void(int, SeriesResult&)> afterFetch;

    ExportServices services()
    {
        const ExportServices base = ExportServices::standard();
        ExportServices s;
        s.open_connection = [this, base](const vontrel::ConnSettings& settings) {
            ++opens;
            if (beforeOpen)
                beforeOpen();
            connection = base.open_connection(settings);
            return connection;
        };
        s.fetch = [this, base](vontrel::Connection& conn, const std::vector<qint64>& ids,
                               const vontrel::AwareDateTime& start,
                               const vontrel::AwareDateTime& end) {
            chunkSizes.push_back(ids.size());
            const int n = static_cast<int>(chunkSizes.size());
            if (beforeFetch)
                beforeFetch(n);
            SeriesResult result = base.fetch(conn, ids, start, end);
            if (afterFetch)
                afterFetch(n, result);
            return result;
        };
        s.pause = [this](std::chrono::milliseconds) { ++pauses; };
        return s;
    }
};

}  // namespace exporttest
