#pragma once

#include <QString>
#include <QtGlobal>

namespace acquisition {

// Connect time-out of the timer's own connection (construction, refresh, reconnect), seconds.
constexpr int kConnectTimeoutSec = 30;

// A right extension re-reads from the fifth-newest held stamp and its merge replaces the five
// newest held rows, so the join has neither a gap nor a repeated stamp.
constexpr int kRightOverlapRows = 5;

// Fewer held stamps than this always reload the whole window.
constexpr int kMinHeldStamps = 5;

// The liveness probe runs on the 1st, 11th, 21st ... query error.
constexpr int kProbeEveryErrors = 10;

// Longest window (seconds) read as raw one-second samples, and as minute aggregates.
constexpr qint64 kMaxSecondWindowSec = 43210;    // 12 h + 10 s
constexpr qint64 kMaxMinuteWindowSec = 2592010;  // 30 d + 10 s

// Sample units, as published in GraphData.sample_unit.
inline const QString kUnitSec = QStringLiteral("sec");
inline const QString kUnitMin = QStringLiteral("min");
inline const QString kUnitHour = QStringLiteral("hour");

// What the aggregate units read.
inline const QString kMinuteTable = QStringLiteral("tsdata_minutely");
inline const QString kHourTable = QStringLiteral("tsdata_hourly");
inline const QString kAggregateValueColumn = QStringLiteral("avg_value");

// Refresh strategies, exchanged between the decision and the dispatch.
inline const QString kReloadAll = QStringLiteral("reload_all");
inline const QString kSubset = QStringLiteral("subset");
inline const QString kLeftExtend = QStringLiteral("left_extend");
inline const QString kRightExtend = QStringLiteral("right_extend");

// The server's current time, whole epoch seconds.
constexpr const char* kServerNowSql = "SELECT EXTRACT(EPOCH FROM now())::int";

}  // namespace acquisition
