/*
 * Builds the services the program runs an export with: each of the three callables forwards
 * straight to the real call, so a test can replace any one of them alone.
 */
#include "export/export_services.h"

#include <QThread>

ExportServices ExportServices::standard()
{
    ExportServices services;
    services.open_connection = [](const vontrel::ConnSettings& settings) {
        return vontrel::get_conn(settings);
    };
    // Passes each chunk's ids and block bounds through unchanged; the worker then requires every
    // chunk of one block to return the same timestamps.
    services.fetch = [](vontrel::Connection& conn, const std::vector<qint64>& tag_ids,
                        const vontrel::AwareDateTime& start, const vontrel::AwareDateTime& end) {
        return fetch_tsdata_aligned_arrays(conn, tag_ids, start, end);
    };
    services.pause = [](std::chrono::milliseconds interval) {
        QThread::msleep(static_cast<unsigned long>(interval.count()));
    };
    return services;
}
