#pragma once

// The texts of the export CSV file.

#include "support/float_matrix.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace csv_export {

// The shortest text that reads back as the same 32-bit float, in the form of the shortest
// double text: "1.0", "0.1", "123456790.0", "-0.0", "1e-05", "2e+16", "nan", "inf".
// (textfmt::shortestNumberText(float) widens first and would write 0.1f as 0.10000000149011612.)
QString float32Text(float v);

// The header record: "TimeStamp", then the column names.
QByteArray header_row_utf8(const QStringList& tag_list);

// One record per entry of `timestamps`: its local time, then row i of `data` in column order.
QByteArray data_rows_utf8(const std::vector<qint64>& timestamps, const FloatMatrix& data);

}  // namespace csv_export
