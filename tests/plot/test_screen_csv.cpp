// The screen CSV file without a widget: columns, gap fill, bytes, file name and the checked
// write. Runs in Europe/Berlin, across the spring clock change.

#include "file_size_limit.h"
#include "plot_test_support.h"

#include "plot/screen_csv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <stdexcept>

using namespace plottest;

namespace {

// The NaN that the published series use for a missing sample: screen_columns fills it in its
// copies, while the shared matrix keeps it as it is.
const float NaNf = std::nanf("");

// 2025-03-30 01:59:58 CET; two seconds later the clocks show 03:00:00 CEST.
constexpr qint64 SPRING_T0 = 1743296398;

// Returns the values of the first column with that name. A name that is absent records a non-fatal
// failure and gives an empty vector, so a test expecting an empty column still fails on a wrong
// name.
std::vector<float> valuesOf(const std::vector<ScreenColumn>& columns, const QString& name)
{
    for (const ScreenColumn& c : columns)
        if (c.name == name)
            return c.values;
    ADD_FAILURE() << "no column " << name.toStdString();
    return {};
}

// A file that cannot be opened only records a failure; the read then gives empty bytes, so the
// comparison that follows fails as well.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The ASSERT_* macros return from this helper only, because a fatal gtest assertion leaves just
// the current function.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The table rows and graph_data_global are globals, so they are reset both before and after each
// test to keep one test's tags and data out of the next.
class ScreenCsvTest : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state_for_tests(); }
    void TearDown() override { reset_shared_state_for_tests(); }
    // A reference into the shared table, so edits here are what screen_columns and screen_table
    // read.
    std::vector<TableDatum>& rows() { return table_data_global.tableData; }
    // The row index is not checked, so the row must already exist in tableData.
    void name(int row, const char* tagName) { rows()[row].TagName = QString::fromUtf8(tagName); }
};

}  // namespace

TEST_F(ScreenCsvTest, EveryRowWithATagGivesAGapFilledCopy)
{
    // Rows 1 and 4 hold no tag and give no column, which leaves four tagged rows and four columns.
    setTag(0, 7);
    name(0, "lead");
    setTag(2, 8);
    name(2, "hidden");
    rows()[2].Show = false;
    setTag(3, 9);
    name(3, "nothing");
    setTag(5, 42);  // chosen, not yet in the graph data
    name(5, "new");
    // The gap fill can be traced from these inputs. For tag 7, {NaN, NaN, 1.5, NaN, 2.5, NaN}
    // becomes {0, 0, 1.5, 1.5, 2.5, 2.5}: leading gaps give 0 and a later gap repeats the value
    // before it. For tag 8, {4, NaN, NaN, 5, NaN, 6} becomes {4, 4, 4, 5, 5, 6}.
    publish(stamps(SPRING_T0, 6), {{7, {NaNf, NaNf, 1.5f, NaNf, 2.5f, NaNf}},
                            {8, {4.0f, NaNf, NaNf, 5.0f, NaNf, 6.0f}},
                            {9, constant(6, NaNf)}});

    // Columns come out in row order.
    const auto columns = screen_columns(rows(), graph_data_global);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].name, "lead");
    EXPECT_EQ(columns[1].name, "hidden") << "a hidden row still gives a column";
    EXPECT_EQ(columns[2].name, "nothing");
    EXPECT_EQ(columns[3].name, "new");
    EXPECT_EQ(valuesOf(columns, "lead"), (std::vector<float>{0, 0, 1.5f, 1.5f, 2.5f, 2.5f}));
    EXPECT_EQ(valuesOf(columns, "hidden"), (std::vector<float>{4, 4, 4, 5, 5, 6}));
    EXPECT_EQ(valuesOf(columns, "nothing"), constant(6, 0.0f));
    // A tag with no series in the graph data gives an empty vector rather than zeros.
    EXPECT_TRUE(valuesOf(columns, "new").empty());
    EXPECT_TRUE(std::isnan(graph_data_global.data_array.at(0, 0)))
        << "the shared matrix keeps its gaps";
    EXPECT_TRUE(std::isnan(graph_data_global.data_array.at(5, 2)));
}

TEST_F(ScreenCsvTest, ANameMetAgainKeepsItsPlaceAndTakesTheLaterSeries)
{
    setTag(1, 7);
    name(1, "twin");
    setTag(4, 8);
    name(4, "other");
    setTag(9, 9);
    name(9, "twin");
    // Rows 1 and 9 share the name "twin". The column stays in row 1's place but takes the constant
    // 3 of tag 9, the later row.
    publish(stamps(SPRING_T0, 2), {{7, constant(2, 1)}, {8, constant(2, 2)}, {9, constant(2, 3)}});

    const auto columns = screen_columns(rows(), graph_data_global);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].name, "twin");
    EXPECT_EQ(columns[0].values, constant(2, 3));
    EXPECT_EQ(columns[1].name, "other");
}

TEST_F(ScreenCsvTest, NothingToWriteWithoutTimesOrTags)
{
    EXPECT_FALSE(screen_table(rows(), graph_data_global)) << "empty table, no data";
    setTag(0, 7);
    EXPECT_FALSE(screen_table(rows(), graph_data_global)) << "no time stamps yet";
    publish(stamps(SPRING_T0, 3), {{7, constant(3, 1)}});
    // A DBID of -1 leaves the one row without a tag.
    rows()[0].DBID = -1;
    EXPECT_FALSE(screen_table(rows(), graph_data_global)) << "no row holds a tag";
    rows()[0].DBID = 7;
    EXPECT_TRUE(screen_table(rows(), graph_data_global));
}

// The header starts with the UTF-8 byte order mark. A name holding a comma or a quote is quoted,
// and its quotes are doubled, while "Temp °C" stays bare. Each line ends in CRLF. The values are
// gap-filled: tag 8 opens with NaN and prints 0.0, and tag 7's NaN repeats 0.1. Numbers print as
// 1e-05, 100.0, 2e+16 and -inf.
TEST_F(ScreenCsvTest, FileBytes)
{
    setTag(0, 7);
    name(0, "Flow, main");
    setTag(1, 8);
    name(1, "He said \"hi\"");
    setTag(2, 9);
    name(2, "Temp °C");
    publish(stamps(SPRING_T0, 3), {{7, {0.1f, NaNf, 2e16f}},
                            {8, {NaNf, -12.75f, 0.0001f}},
                            {9, {1e-5f, 100.0f, -std::numeric_limits<float>::infinity()}}});

    const auto table = screen_table(rows(), graph_data_global);
    ASSERT_TRUE(table);
    // The stamps are local wall clock. Two seconds after 01:59:58 the clock reads 03:00:00,
    // because the hour from 02:00 is skipped.
    EXPECT_EQ(table->times,
              QStringList({"2025-03-30 01:59:58", "2025-03-30 01:59:59", "2025-03-30 03:00:00"}));
    EXPECT_EQ(screen_csv_bytes(*table),
              QByteArray("\xEF\xBB\xBF"
                         "Timestamp,\"Flow, main\",\"He said \"\"hi\"\"\",Temp \xC2\xB0"
                         "C\r\n"
                         "2025-03-30 01:59:58,0.1,0.0,1e-05\r\n"
                         "2025-03-30 01:59:59,0.1,-12.75,100.0\r\n"
                         "2025-03-30 03:00:00,2e+16,0.0001,-inf\r\n"));
}

TEST_F(ScreenCsvTest, AColumnNotYetInTheDataLeavesTheHeaderOnly)
{
    setTag(0, 7);
    name(0, "old");
    setTag(1, 42);
    name(1, "new");
    publish(stamps(SPRING_T0, 3), {{7, constant(3, 1)}});
    const auto table = screen_table(rows(), graph_data_global);
    ASSERT_TRUE(table);
    // A column whose tag has no data drops every data line, though three time stamps exist; only
    // the header is written.
    EXPECT_EQ(screen_csv_bytes(*table), QByteArray("\xEF\xBB\xBFTimestamp,old,new\r\n"));
}

TEST_F(ScreenCsvTest, ProposedFileNameIsTheLocalTimeOfTheExport)
{
    // SPRING_T0 + 2 lands after the clock change, so the name jumps from 01:59:58 to 03:00:00.
    EXPECT_EQ(screen_export_file_name(SPRING_T0), "screen_export_2025_03_30_01_59_58.csv");
    EXPECT_EQ(screen_export_file_name(SPRING_T0 + 2), "screen_export_2025_03_30_03_00_00.csv");
}

TEST_F(ScreenCsvTest, WritingReplacesTheFileAndAFailedWriteKeepsTheOldOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("screen.csv");
    // The old content is larger than the new, so a write that only overwrote in place would leave
    // trailing 'x' bytes for the next check to find.
    writeFile(path, QByteArray(5000, 'x'));

    write_screen_csv(path, "new content\r\n");
    EXPECT_EQ(readAll(path), QByteArray("new content\r\n"));

    {
        // The program ignores SIGXFSZ from start-up, and the screen export runs on its GUI thread.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, going past the process file-size limit makes the write return an
        // error instead of ending the process. The 100000-byte write is meant to exceed the 4096
        // set here.
        FileSizeLimit limit(4096);
        EXPECT_THROW(write_screen_csv(path, QByteArray(100000, 'y')), std::runtime_error);
        // Restoring the earlier handler keeps the ignored disposition from leaking into later
        // tests.
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(readAll(path), QByteArray("new content\r\n")) << "the old content stays whole";
    // QDir::Hidden is included so that a left-over temporary file with a leading dot would also
    // show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"screen.csv"}))
        << "no temporary file is left behind";

    try {
        write_screen_csv(dir.filePath("no/such/folder/x.csv"), "a");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The error text must name the path that failed.
        EXPECT_NE(std::string(e.what()).find("no/such/folder/x.csv"), std::string::npos)
            << e.what();
    }
    // A path that names a folder also throws.
    EXPECT_THROW(write_screen_csv(dir.path(), "a"), std::runtime_error) << "a folder";
}
