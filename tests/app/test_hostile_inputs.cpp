// Odd and hostile inputs to the screenshot loader and to config.ini: each is refused or loaded as
// it should be, and whatever quotes the file stays short. Each case runs in a child run of this
// program that the test ends after a generous limit, so an input that makes the program hang
// fails its case instead of the test run. What each costs in time and memory is measured by
// bench_hostile_files, not judged here.

#include "acquisition/disp_data_timer.h"
#include "app/viewer_tab_widget.h"
#include "app_test_support.h"
#include "dialogs/tsdb_connect_dialog.h"
#include "hostile_inputs.h"
#include "log_config/log_config.h"
#include "rerun_current_test.h"
#include "shims/ui_seam.h"
#include "support/ini_document.h"
#include "table/data_grid_panel.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace apptest {

void PrintTo(const HostileInput& input, std::ostream* os)
{
    *os << input.name;
}
void PrintTo(const HostileConfig& input, std::ostream* os)
{
    *os << input.name;
}

}  // namespace apptest

namespace {

constexpr int kLimitMs = 120'000;
// A box that quotes a file stays this short whatever the file holds.
constexpr int kMaxBoxChars = 1000;
// A cell draws at most this many characters, whatever its text.
constexpr int kMaxDrawnCellChars = 1001;

TableDatum& row(int i)
{
    return table_data_global.tableData.at(std::size_t(i));
}

// The longest text any item cell of the table draws.
int longestDrawnCellText(const dataGridPanel& table)
{
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(table.itemDelegate());
    if (!delegate)
        return -1;
    int longest = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            if (const QTableWidgetItem* item = table.item(r, c))
                longest = std::max(
                    longest, delegate->displayText(item->data(Qt::DisplayRole), QLocale()).size());
    return longest;
}

// The inputs small enough to make in every test run.
template <typename Input>
std::vector<Input> everyRuns(const std::vector<Input>& inputs)
{
    std::vector<Input> small;
    std::copy_if(inputs.begin(), inputs.end(), std::back_inserter(small),
                 [](const Input& input) { return !input.large; });
    return small;
}

}  // namespace

class HostileScreenshot : public apptest::OfflineTest,
                          public ::testing::WithParamInterface<apptest::HostileInput> {
protected:
    void TearDown() override
    {
        if (tab)
            tab->disp_data_timer->cleanup();
        tab.reset();
        OfflineTest::TearDown();
    }

    std::unique_ptr<ViewerTabWidget> tab;
};

TEST_P(HostileScreenshot, IsRefusedOrLoadedWithinTheLimit)
{
    if (!inChildRun())
        return expectCurrentTestPassesInChild(kLimitMs);
    const apptest::HostileInput& input = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("x.png");
    ASSERT_TRUE(input.make(path));

    tab = std::make_unique<ViewerTabWidget>();
    // The table shows other tags than the file holds.
    for (int i = 0; i < MAXLINE; ++i) {
        row(i).DBID = 500 + i;
        row(i).TagName = QStringLiteral("OTHER%1").arg(i);
    }
    tab->table_widget->update_table();
    const std::vector<TableDatum> rowsBefore = table_data_global.tableData;

    ui_seam::Script script;
    QStringList titles;
    QStringList texts;
    if (input.outcome == apptest::Outcome::Refused) {
        script.answerDialog([&](QDialog& d) {
            titles << d.windowTitle();
            texts << dynamic_cast<QMessageBox&>(d).text();
            return int(QMessageBox::Ok);
        });
    }
    tab->load_screenshot(path);

    if (input.outcome == apptest::Outcome::Refused) {
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(titles[0], "Fail to load file");
        EXPECT_TRUE(texts[0].startsWith("Fail to load file: \n e = "));
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(input.reasonWords)))
            << texts[0].left(kMaxBoxChars).toStdString();
        EXPECT_LE(texts[0].size(), kMaxBoxChars);
        apptest::expectSameRows(table_data_global.tableData, rowsBefore);
    } else {
        EXPECT_TRUE(script.boxes().empty());
        EXPECT_EQ(row(0).DBID, apptest::kHostileTag);
        EXPECT_EQ(row(1).DBID, -1);
        // The row and its cell keep the whole text; the cell draws its start.
        const int description = tab->table_widget->column_mapping["Description"];
        // Compared as a boolean: a failure would otherwise print megabytes.
        EXPECT_TRUE(tab->table_widget->item(0, description)->text() == row(0).Description);
        EXPECT_LE(longestDrawnCellText(*tab->table_widget), kMaxDrawnCellChars);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileScreenshot,
                         ::testing::ValuesIn(everyRuns(apptest::hostileScreenshots())),
                         [](const auto& info) { return std::string(info.param.name); });

class HostileConfig : public apptest::OfflineTest,
                      public ::testing::WithParamInterface<apptest::HostileConfig> {};

TEST_P(HostileConfig, ConfiguresTheLogAndOpensTheDialogOrCountsAsMissingWithinTheLimit)
{
    if (!inChildRun())
        return expectCurrentTestPassesInChild(kLimitMs);
    const apptest::HostileConfig& input = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(input.make(dir.filePath("config.ini")));
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    log_config::setup_logging_from_ini(QStringLiteral("config.ini"));
    if (input.outcome == apptest::ConfigOutcome::DialogOpens) {
        TsdbConnectDialog dialog;
        EXPECT_EQ(dialog.host_input->text(), "127.0.0.9");
        return;
    }
    if (input.outcome == apptest::ConfigOutcome::TooLarge) {
        // Refused by its size, before a byte of it is held.
        try {
            TsdbConnectDialog dialog;
            ADD_FAILURE() << "the dialog opened";
        } catch (const IniError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot read: too large (1900000"), std::string::npos)
                << e.what();
        }
        return;
    }
    try {
        TsdbConnectDialog dialog;
        ADD_FAILURE() << "the dialog opened";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(),
                  "Configuration file not found: " + dir.filePath("config.ini").toStdString());
    }
    // The reader refuses it itself, so a file swapped after the dialog looked blocks nothing.
    try {
        IniDocument::load(QStringLiteral("config.ini"));
        ADD_FAILURE() << "read as a document";
    } catch (const IniError& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileConfig,
                         ::testing::ValuesIn(everyRuns(apptest::hostileConfigs())),
                         [](const auto& info) { return std::string(info.param.name); });
