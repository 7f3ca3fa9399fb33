#pragma once

// The texts of the export CSV file.

#include "support/float_matrix.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace csv_export {

// The header record: "TimeStamp", then the column names.
QByteArray header_row_utf8(const QStringList& tag_list);

// One record per entry of `timestamps`: its local time, then row i of `data` in column order.
// Written as bytes into one buffer, with the time zone set up once per call: a two-hour block of
// sixteen tags costs a few milliseconds, not the reads' time.
QByteArray data_rows_utf8(const std::vector<qint64>& timestamps, const FloatMatrix& data);

}  // namespace csv_export
