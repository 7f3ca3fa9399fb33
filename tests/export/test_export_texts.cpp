// Texts of the export: CSV rows, the export list's ids and names, refusals, the proposed file
// name, the duration and the confirmation. Runs in Europe/Berlin.
#include "export_test_support.h"

#include "export/export_request.h"
#include "export/export_constants.h"
#include "export/export_rows.h"
#include "support/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace csv_export;
using exporttest::local;

TEST(CsvRows, HeaderQuotesNamesAndRowsUseLocalTime)
{
    EXPECT_EQ(header_row_utf8({"Tag A", "He said \"hi\", ok", "Temp °C"}),
              QByteArray("TimeStamp,Tag A,\"He said \"\"hi\"\", ok\",Temp \xC2\xB0" "C\r\n"));
    EXPECT_EQ(header_row_utf8({}), QByteArray("TimeStamp\r\n"));

    // Around the spring change in Berlin: 01:59:59 CET is followed by 03:00:00 CEST.
    const qint64 t = local(2025, 3, 30, 1, 59, 59);
    FloatMatrix data(2, 2);
    data.at(0, 0) = 1.0f;
    data.at(0, 1) = 0.1f;
    data.at(1, 0) = 2e16f;
    data.at(1, 1) = -0.0f;
    EXPECT_EQ(data_rows_utf8({t, t + 1}, data),
              QByteArray("2025-03-30 01:59:59,1.0,0.1\r\n2025-03-30 03:00:00,2e+16,-0.0\r\n"));
    // 0.0001f lies below 0.0001, so the file writes it in scientific notation.
    FloatMatrix small(1, 2);
    small.at(0, 0) = 0.0001f;
    small.at(0, 1) = -0.0001f;
    EXPECT_EQ(data_rows_utf8({t}, small), QByteArray("2025-03-30 01:59:59,1e-04,-1e-04\r\n"));
    EXPECT_EQ(data_rows_utf8({}, FloatMatrix(0, 2)), QByteArray());
    EXPECT_THROW(data_rows_utf8({t}, FloatMatrix(0, 2)), std::invalid_argument);
}

namespace {

float floatOfBits(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Every exponent with both signs and a spread of mantissas (so zeros, subnormals, infinities
// and NaNs of several payloads), and the floats on both sides of +-0.0001.
std::vector<float> floatSweep()
{
    std::vector<float> values;
    quint32 lcg = 12345;
    for (quint32 sign : {0u, 1u}) {
        for (quint32 exponent = 0; exponent < 256; ++exponent) {
            std::vector<quint32> mantissas{0, 1, 2, 3, 0x400000, 0x400001, 0x7FFFFE, 0x7FFFFF};
            for (int i = 0; i < 24; ++i) {
                lcg = lcg * 1664525u + 1013904223u;
                mantissas.push_back(lcg >> 9);
            }
            for (quint32 m : mantissas)
                values.push_back(floatOfBits(sign << 31 | exponent << 23 | m));
        }
    }
    for (float edge : {0.0001f, -0.0001f}) {
        float below = edge, above = edge;
        for (int i = 0; i < 64; ++i) {
            values.push_back(below = std::nextafter(below, 0.0f));
            values.push_back(above = std::nextafter(above, edge * 2));
        }
        values.push_back(edge);
    }
    return values;
}

// Every second of the three hours around each daylight-saving change in Berlin, and instants
// far from today, one of them beyond what local time can represent.
std::vector<qint64> timeSweep()
{
    std::vector<qint64> times;
    for (qint64 change : {1743296400LL /* 2025-03-30 01:00 UTC */,
                          1761440400LL /* 2025-10-26 01:00 UTC */})
        for (qint64 t = change - 5400; t <= change + 5400; ++t)
            times.push_back(t);
    for (qint64 t : {0LL, -1LL, -3155760000LL, 253402300799LL, 253402300800LL, 1000000000000LL,
                     -62135596800LL, std::numeric_limits<qint64>::max()})
        times.push_back(t);
    return times;
}

// A value as the file writes it, from the screen file's text: the two notations differ only at
// +-0.0001f, whose value lies below 0.0001.
QString fileValueText(float v)
{
    if (v == 0.0001f || v == -0.0001f)
        return v < 0 ? QStringLiteral("-1e-04") : QStringLiteral("1e-04");
    return textfmt::float32Text(v);
}

// The rows as the shared per-value helpers write them, one record per entry.
std::vector<QByteArray> perValueRows(const std::vector<qint64>& times, const FloatMatrix& data)
{
    std::vector<QByteArray> rows;
    for (std::size_t r = 0; r < times.size(); ++r) {
        QStringList fields{textfmt::localDateTimeText(times[r], EXPORT_TIME_FORMAT)};
        for (std::size_t c = 0; c < data.cols(); ++c)
            fields << fileValueText(data.at(r, c));
        rows.push_back(textfmt::csvRow(fields).toUtf8());
    }
    return rows;
}

}  // namespace

TEST(CsvRows, BytesEqualThePerValueTexts)
{
    const std::vector<float> values = floatSweep();
    const std::vector<qint64> times = timeSweep();
    for (std::size_t cols : {std::size_t{16}, std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(testing::Message() << cols << " columns");
        FloatMatrix data(times.size(), cols);
        for (std::size_t i = 0; i < times.size() * cols; ++i)
            data.data()[i] = values[i % values.size()];
        if (cols == 16) {
            ASSERT_GE(times.size() * cols, values.size());
        }

        const std::vector<QByteArray> expected = perValueRows(times, data);
        const QByteArray bytes = data_rows_utf8(times, data);
        int mismatches = 0;
        qsizetype pos = 0;
        for (std::size_t r = 0; r < expected.size() && mismatches < 10; ++r) {
            const QByteArray row = bytes.mid(pos, expected[r].size());
            if (row != expected[r]) {
                ++mismatches;
                ADD_FAILURE() << "row " << r << ": " << row.toStdString() << " instead of "
                              << expected[r].toStdString();
            }
            pos += expected[r].size();
        }
        EXPECT_EQ(pos, bytes.size());
    }
}

TEST(ExportTags, IdsAndColumnNamesFromLabels)
{
    const ExportTags tags = read_export_tags(
        {"7: FT101 (Feed flow)", "12: TT-5 ()", "8: TT (5) (x)", " 9 :  spaced name  (d)",
         "10: no parenthesis", "11: a:b (c)"});
    EXPECT_EQ(tags.ids, (std::vector<qint64>{7, 12, 8, 9, 10, 11}));
    EXPECT_EQ(tags.names,
              (QStringList{"FT101", "TT-5", "TT", "spaced name", "no parenthesis", "a:b"}));
    EXPECT_TRUE(read_export_tags({}).ids.empty());

    for (const char* bad : {"abc: x (y)", "no colon", ": x ()", "1.5: x ()"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(read_export_tags({"7: ok ()", bad}), std::invalid_argument);
    }
}

TEST(RequestRefusal, FirstFailingTestInOrder)
{
    const qint64 S = local(2024, 5, 1, 8);
    struct Case {
        std::size_t tags;
        qint64 start, end;
        const char* refusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {0, S, S, "No tags selected for export!"},  // the list is tested first
        {0, S, S + 60, "No tags selected for export!"},
        {1, S, S, "End time must be greater than start time!"},
        {1, S, S - 1, "End time must be greater than start time!"},
        {1, S, S + 432001, "Time range cannot exceed 5 days!"},
        {1, S, S + 432000, nullptr},
        {3, S, S + 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tags << " tags, " << c.end - c.start << " s");
        const auto refusal = request_refusal(c.tags, c.start, c.end);
        if (c.refusal)
            EXPECT_EQ(refusal, QString::fromLatin1(c.refusal));
        else
            EXPECT_FALSE(refusal);
    }
}

TEST(SamplingStep, AnyIntegerPassesUnchanged)
{
    EXPECT_EQ(parse_sampling_step("1"), 1);
    EXPECT_EQ(parse_sampling_step(" 60 "), 60);
    EXPECT_EQ(parse_sampling_step("0"), 0);
    EXPECT_EQ(parse_sampling_step("2000000"), 2000000);
    for (const char* bad : {"", " ", "1.5", "1e3", "sixty"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse_sampling_step(bad), std::invalid_argument);
    }
}

TEST(ProposedFileName, LocalEndTime)
{
    EXPECT_EQ(proposed_file_name(local(2024, 5, 1, 8)), QStringLiteral("export_20240501_080000.csv"));
    EXPECT_EQ(proposed_file_name(local(2024, 12, 31, 23, 59, 7)),
              QStringLiteral("export_20241231_235907.csv"));
}

TEST(DurationText, WallClockDifference)
{
    struct Case {
        qint64 start, end;
        const char* text;
    };
    const Case cases[] = {
        {local(2024, 5, 1, 8), local(2024, 5, 3, 10, 30, 59), "2 days, 2 hours, 30 minutes"},
        {local(2024, 5, 1, 8), local(2024, 5, 1, 8, 0, 59), "0 days, 0 hours, 0 minutes"},
        {local(2024, 5, 1, 8), local(2024, 5, 6, 8), "5 days, 0 hours, 0 minutes"},
        // 23 hours of instants across the spring change read as one day on the wall clock.
        {local(2025, 3, 29, 12), local(2025, 3, 30, 12), "1 days, 0 hours, 0 minutes"},
        // 40 minutes of instants across the autumn change: the wall clock goes back 20 minutes,
        // and days are rounded down.
        {1761438600 /* 02:30 CEST */, 1761441000 /* 02:10 CET */, "-1 days, 23 hours, 40 minutes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(duration_text(c.start, c.end), QString::fromLatin1(c.text)) << c.text;
}

TEST(ConfirmationText, SevenLines)
{
    ExportInfo info;
    info.dbid_list = {7, 8, 7};
    info.tag_list = QStringList{"a", "b", "a"};
    info.start_time_stamp = local(2024, 5, 1, 8);
    info.end_time_stamp = local(2024, 5, 3, 10, 30, 59);
    info.sampling_time = 60;
    info.file_name = QStringLiteral("/tmp/out dir/export_20240503_103059.csv");
    EXPECT_EQ(confirmation_text(info),
              QStringLiteral("Do you want to export data to csv as following?\n"
                             "File name: /tmp/out dir/export_20240503_103059.csv\n"
                             "From: 2024-05-01 08:00:00\n"
                             "To: 2024-05-03 10:30:59\n"
                             "Duaration: 2 days, 2 hours, 30 minutes\n"
                             "Number of tags: 3\n"
                             "Sampling Time: 60 seconds"));
}
