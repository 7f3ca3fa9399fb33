#pragma once

#include "shared/series_load.h"
#include "vontrel/aware_time.h"
#include "vontrel/conn_settings.h"
#include "vontrel/connection.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <vector>

// What an export reaches beyond its own data: the connection, the aligned read and the pause
// after a query. All three are called on the export's thread. Tests wrap them to hold a run at
// a known point or to inject a fault; the program uses standard().
struct ExportServices {
    using OpenConnection = std::function<vontrel::ConnectionPtr(const vontrel::ConnSettings&)>;
    using Fetch = std::function<SeriesResult(vontrel::Connection&, const std::vector<qint64>&,
                                             const vontrel::AwareDateTime&,
                                             const vontrel::AwareDateTime&)>;
    using Pause = std::function<void(std::chrono::milliseconds)>;

    OpenConnection open_connection;
    Fetch fetch;
    Pause pause;

    // vontrel::get_conn without a connect time-out, fetch_tsdata_aligned_arrays, a thread sleep.
    static ExportServices standard();
};
