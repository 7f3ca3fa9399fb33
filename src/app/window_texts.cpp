/*
 * Builds the display strings for the main window's title and status bar, and the proposed
 * screenshot file name, from connection settings, epoch-second times and the running mode. All
 * times are formatted as local time with the formats held in app_const.
 */
#include "app/window_texts.h"

#include "app/app_constants.h"
#include "app/decimal_text.h"
#include "shared/shared_state.h"
#include "support/text_format.h"

#include <cmath>

QString window_title(const QString& productVersion, const vontrel::ConnSettings& settings)
{
    return QStringLiteral("Kavrel ") + productVersion +
           QStringLiteral(" (Connected to TSDB with ") + settings.host + QLatin1Char(':') +
           decimal_text(settings.port) + QLatin1Char('/') + settings.dbname + QLatin1Char(')');
}

QString connection_status_text(bool connected)
{
    return connected ? QStringLiteral("  Connected to TSDB  ")
                     : QStringLiteral("  Fail to connect to TSDB!  ");
}

std::optional<QString> current_time_status_text(const std::optional<qint64>& currenttime)
{
    // A time of 0 is treated like an unset one and gives no text, rather than a text for the epoch
    // start.
    if (!currenttime || *currenttime == 0)
        return std::nullopt;
    return QStringLiteral("  Current Time: ") +
           textfmt::localDateTimeText(*currenttime, app_const::STATUS_TIME_FORMAT) +
           QStringLiteral("  ");
}

std::optional<QString> refresh_status_text(int runningMode, int freshRate, double freshTime)
{
    // A NaN or infinite freshTime becomes 0 instead of being cast. Otherwise the fraction is
    // dropped downward, so 1700000000.9 becomes 1700000000.
    const qint64 seconds =
        std::isfinite(freshTime) ? static_cast<qint64>(std::floor(freshTime)) : 0;
    const QString fresh_time = textfmt::localDateTimeText(seconds, app_const::STATUS_TIME_FORMAT);
    if (runningMode == RUNTIME_MODE)
        return QStringLiteral("  Running Mode, Figure data freshed at ") + fresh_time +
               QStringLiteral(", Fresh rate: ") + decimal_text(freshRate) +
               QStringLiteral(" sec  ");
    if (runningMode == HISTORY_MODE)
        return QStringLiteral("  History Mode, Figure data freshed at ") + fresh_time +
               QStringLiteral(", Fresh rate: N/A  ");
    // Any mode other than RUNTIME_MODE or HISTORY_MODE leaves the status text as it is.
    return std::nullopt;
}

QString default_screenshot_name(const std::optional<qint64>& endtime, qint64 now)
{
    // For example, an end of -1 with now = 1700000000 names the file after 1700000000.
    const qint64 end = endtime && *endtime >= 0 ? *endtime : now;
    return QStringLiteral("fig_") +
           textfmt::localDateTimeText(end, app_const::SCREENSHOT_NAME_TIME_FORMAT) +
           QStringLiteral(".png");
}
