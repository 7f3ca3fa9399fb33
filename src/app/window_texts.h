#pragma once

// Texts of the main window's title and status bar and the screenshot file's proposed name.

#include "vontrel/conn_settings.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// "Kavrel <version> (Connected to TSDB with <host>:<port>/<dbname>)".
QString window_title(const QString& productVersion, const vontrel::ConnSettings& settings);

// Left status text at start-up: whether the display-data timer holds a connection.
QString connection_status_text(bool connected);

// "  Current Time: <local time>  ", or nothing while the time of the newest data is unset or 0.
std::optional<QString> current_time_status_text(const std::optional<qint64>& currenttime);

// The right status text for runtime (1) and history (2) mode, nothing for any other mode.
// `freshTime` is the local clock time of the latest publication, epoch seconds.
std::optional<QString> refresh_status_text(int runningMode, int freshRate, double freshTime);

// "fig_<window end as %Y_%m_%d_%H_%M_%S>.png"; while the end holds the live marker (-1, or
// unset) the live window ends now.
QString default_screenshot_name(const std::optional<qint64>& endtime, qint64 now);
