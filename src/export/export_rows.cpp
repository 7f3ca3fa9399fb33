#include "export/export_rows.h"

#include "export/export_constants.h"
#include "support/text_format.h"

#include <stdexcept>

namespace csv_export {

QByteArray header_row_utf8(const QStringList& tag_list)
{
    QStringList fields{QStringLiteral("TimeStamp")};
    fields += tag_list;
    return textfmt::csvRow(fields).toUtf8();
}

QByteArray data_rows_utf8(const std::vector<qint64>& timestamps, const FloatMatrix& data)
{
    if (data.rows() != timestamps.size())
        throw std::invalid_argument("data_rows_utf8: one data row per time stamp expected");
    QString text;
    QStringList fields;
    for (std::size_t r = 0; r < timestamps.size(); ++r) {
        fields.clear();
        fields.reserve(static_cast<int>(data.cols()) + 1);
        fields << textfmt::localDateTimeText(timestamps[r], EXPORT_TIME_FORMAT);
        for (std::size_t c = 0; c < data.cols(); ++c)
            fields << textfmt::float32TextByValue(data.at(r, c));
        text += textfmt::csvRow(fields);
    }
    return text.toUtf8();
}

}  // namespace csv_export
