// Odd and hostile inputs to config.ini: each is read or counts as missing as it should. Each case
// runs in a child run of this program that the test ends after a generous limit, so an input that
// makes the program hang fails its case instead of the test run.

#include "app_test_support.h"
#include "dialogs/tsdb_connect_dialog.h"
#include "hostile_inputs.h"
#include "log_config/log_config.h"
#include "rerun_current_test.h"
#include "support/ini_document.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

namespace apptest {

void PrintTo(const HostileConfig& input, std::ostream* os)
{
    *os << input.name;
}

}  // namespace apptest

namespace {

constexpr int kLimitMs = 120'000;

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
    if (input.dialogOpens) {
        TsdbConnectDialog dialog;
        EXPECT_EQ(dialog.host_input->text(), "127.0.0.9");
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
