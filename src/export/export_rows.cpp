#include "export/export_rows.h"

#include "export/export_constants.h"
#include "support/text_format.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace csv_export {

QString float32Text(float v)
{
    if (!std::isfinite(v))
        return textfmt::shortestNumberText(static_cast<double>(v));
    // The float's own shortest digits, read back as the double nearest to them: that double's
    // shortest text is the same digits (at most nine, far below a double's precision).
    // Scientific form, since the plain form writes every integer digit (123456792, not ...90).
    char buf[32];
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    double widened = 0.0;
    const auto read = std::from_chars(buf, written.ptr, widened);
    if (written.ec != std::errc() || read.ec != std::errc())
        throw std::logic_error("float32Text: cannot convert a finite float");
    return textfmt::shortestNumberText(widened);
}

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
            fields << float32Text(data.at(r, c));
        text += textfmt::csvRow(fields);
    }
    return text.toUtf8();
}

}  // namespace csv_export
