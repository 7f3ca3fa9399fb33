#include "export/export_rows.h"

#include "export/export_constants.h"
#include "support/text_format.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace csv_export {
namespace {

// The rows are written straight into one buffer sized from these bounds. A local time text is
// at most 11 year digits and a sign plus 15.
constexpr std::size_t MAX_TIME_TEXT = 32;

char* copyText(char* out, const char* text)
{
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

char* writeTwoDigits(char* out, int value)
{
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

// A year as "%Y" writes it: at least four digits after an optional minus sign.
char* writeYear(char* out, long long year)
{
    if (year < 0) {
        *out++ = '-';
        year = -year;
    }
    char buf[24];
    const char* end = std::to_chars(buf, buf + sizeof buf, year).ptr;
    for (auto n = end - buf; n < 4; ++n)
        *out++ = '0';
    std::memcpy(out, buf, static_cast<std::size_t>(end - buf));
    return out + (end - buf);
}

// Local time texts "%Y-%m-%d %H:%M:%S" of one block. The zone is set up once, when the block
// starts, so a changed TZ is seen from the next block on; each row is then one localtime_r,
// which does not look at the zone again.
static_assert(std::string_view(EXPORT_TIME_FORMAT) == "%Y-%m-%d %H:%M:%S",
              "the row writer lays out the export's time format by hand");
class LocalTimeWriter {
public:
    LocalTimeWriter() { tzset(); }

    // Writes nothing for an instant that local time cannot represent.
    char* write(char* out, qint64 epochSeconds) const
    {
        if (epochSeconds < std::numeric_limits<std::time_t>::min() ||
            epochSeconds > std::numeric_limits<std::time_t>::max())
            return out;
        const auto t = static_cast<std::time_t>(epochSeconds);
        std::tm tm{};
        if (!localtime_r(&t, &tm))
            return out;
        out = writeYear(out, static_cast<long long>(tm.tm_year) + 1900);
        *out++ = '-';
        out = writeTwoDigits(out, tm.tm_mon + 1);
        *out++ = '-';
        out = writeTwoDigits(out, tm.tm_mday);
        *out++ = ' ';
        out = writeTwoDigits(out, tm.tm_hour);
        *out++ = ':';
        out = writeTwoDigits(out, tm.tm_min);
        *out++ = ':';
        return writeTwoDigits(out, tm.tm_sec);
    }
};

}  // namespace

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
    const std::size_t cols = data.cols();
    const std::size_t rowBound = MAX_TIME_TEXT + cols * (1 + textfmt::FLOAT32_TEXT_MAX_BYTES) + 2;
    if (!timestamps.empty() && rowBound > static_cast<std::size_t>(INT_MAX) / timestamps.size())
        throw std::length_error("data_rows_utf8: a block of rows beyond 2 GiB");

    QByteArray bytes;
    bytes.resize(static_cast<int>(rowBound * timestamps.size()));
    char* const begin = bytes.data();
    char* out = begin;
    const LocalTimeWriter times;
    for (std::size_t r = 0; r < timestamps.size(); ++r) {
        char* const rowStart = out;
        out = times.write(out, timestamps[r]);
        // A record of one empty field is quoted, so it does not read back as an empty line.
        if (cols == 0 && out == rowStart)
            out = copyText(out, "\"\"");
        const float* values = data.rowPtr(r);
        for (std::size_t c = 0; c < cols; ++c) {
            *out++ = ',';
            out = textfmt::writeFloat32TextByValue(out, values[c]);
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.resize(static_cast<int>(out - begin));
    return bytes;
}

}  // namespace csv_export
