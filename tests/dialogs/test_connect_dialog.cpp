/*
 * Exercises TsdbConnectDialog without a database: the constructor loading config.ini into the
 * shared TSDBConn state and the form, the validation run by accept(), and the refresh of the
 * database combo when its popup opens. Each test runs in a fresh temporary working directory that
 * holds the config, and shared state is reset first so values from earlier tests cannot leak into
 * the checks. Network calls are replaced by assigning lambdas to the dialog's connect_tsdb and
 * list_tsdbs members, and message boxes are recorded by a ui_seam::Script, so each box's icon,
 * title and text can be asserted in order. LogCapture collects spdlog records to show which paths
 * log and which stay silent.
 */
#include "dialog_test_support.h"
#include "dialogs/db_name_combo.h"
#include "dialogs/tsdb_connect_dialog.h"
#include "log_capture.h"
#include "shared/shared_state.h"
#include "shims/ui_seam.h"
#include "support/ini_document.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// A tag name placed in the shared tag list before a failed connection, to show that the list comes
// through untouched.
const QString kPrevious = QStringLiteral("unchanged-sentinel");

class ConnectDialogTest : public ::testing::Test {
protected:
    // TSDBConn state is global to the process, so it is cleared before every test.
    void SetUp() override { reset_shared_state_for_tests(); }

    void writeConfig(const QByteArray& text) { writeFile(dir.configPath(), text); }

    // The config must be written before construction because the constructor reads it and throws
    // when it is missing or malformed.
    std::unique_ptr<TsdbConnectDialog> makeDialog(const QByteArray& config)
    {
        writeConfig(config);
        return std::make_unique<TsdbConnectDialog>();
    }

    // Switches the working directory for the whole test, so config.ini resolves inside the
    // temporary directory.
    TempWorkingDir dir;
};

// Sets host, port and dbname only; user, password and autocommit keep their defaults, postgres,
// empty and false, as the load table shows.
const QByteArray kPlainConfig =
    "[TSDBConnection]\nhost = cfghost\nport = 1111\ndbname = cfgdb\n";

// ---- Loading config.ini --------------------------------------------------------------------

TEST_F(ConnectDialogTest, MissingConfigFailsWithTheAbsolutePathAndOneErrorLine)
{
    // Runs twice: once with no file and once with a directory named config.ini, which must be
    // reported as missing too.
    for (const bool asDirectory : {false, true}) {
        reset_shared_state_for_tests();
        if (asDirectory) {
            ASSERT_TRUE(QDir::current().mkdir(QStringLiteral("config.ini")));
        }
        LogCapture log;
        const std::string expected =
            "Configuration file not found: " + dir.configPath().toStdString();
        // The runtime_error message equals the single error log line and carries the absolute
        // path; ini_path is still recorded, while the config fields keep their reset values.
        try {
            TsdbConnectDialog dialog;
            FAIL() << "constructed without config.ini";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].first, spdlog::level::err);
        EXPECT_EQ(log.records()[0].second, expected);
        EXPECT_EQ(TSDBConn::ini_path, dir.configPath());
        EXPECT_EQ(TSDBConn::tsdb_cfg.host, QString());  // untouched
    }
}

TEST_F(ConnectDialogTest, LoadTable)
{
    struct Expected {
        QString host;
        int port;
        QString user;
        QString password;
        QString dbname;
        bool autocommit;
    };
    const Expected defaults{"localhost", 5432, "postgres", "", "tsdb_default", false};
    // Each case pairs a config text with the values it must load, or nullopt when construction
    // must throw IniError without logging. Keys match in any case but the section name does not,
    // blanks around keys and values are trimmed, the password keeps its punctuation and backslash
    // literally, autocommit takes words such as YES and On, and port takes a leading plus with no
    // range check on load; a non-integer or empty port, an unknown autocommit word, a broken
    // header or invalid UTF-8 throws.
    const struct {
        const char* name;
        QByteArray config;
        std::optional<Expected> expected;  // nullopt: the constructor fails
    } cases[] = {
        {"empty file", "", defaults},
        {"other section only", "[Logging]\nlevel = INFO\n", defaults},
        {"section without keys", "[TSDBConnection]\n", defaults},
        {"section name is case-sensitive", "[tsdbconnection]\nhost = x\n", defaults},
        {"all keys, any key case, blanks around",
         "[TSDBConnection]\n HOST = db.lan \nPort=6000\nUser = ops\n"
         "password = p;a,s%s#w\\d\ndbName = tsdb_x\nautocommit = YES\n",
         Expected{"db.lan", 6000, "ops", "p;a,s%s#w\\d", "tsdb_x", true}},
        {"autocommit On", "[TSDBConnection]\nautocommit = On\n",
         Expected{"localhost", 5432, "postgres", "", "tsdb_default", true}},
        {"autocommit 0", "[TSDBConnection]\nautocommit = 0\n", defaults},
        {"port with sign", "[TSDBConnection]\nport = +7000\n",
         Expected{"localhost", 7000, "postgres", "", "tsdb_default", false}},
        {"port out of range loads unchanged", "[TSDBConnection]\nport = 70000\n",
         Expected{"localhost", 70000, "postgres", "", "tsdb_default", false}},
        {"port not an integer", "[TSDBConnection]\nport = 54x\n", std::nullopt},
        {"port empty", "[TSDBConnection]\nport =\n", std::nullopt},
        {"port real", "[TSDBConnection]\nport = 5432.0\n", std::nullopt},
        {"autocommit word", "[TSDBConnection]\nautocommit = maybe\n", std::nullopt},
        {"not INI", "[TSDBConnection\nhost = x\n", std::nullopt},
        {"not UTF-8", "[TSDBConnection]\nhost = \xff\xfe\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case because a failed construction still writes ini_path.
        reset_shared_state_for_tests();
        writeConfig(c.config);
        LogCapture log;
        if (!c.expected) {
            EXPECT_THROW(TsdbConnectDialog dialog, IniError);
            EXPECT_EQ(log.records().size(), 0u);
            EXPECT_EQ(TSDBConn::ini_path, dir.configPath());
            continue;
        }
        TsdbConnectDialog dialog;
        const auto& cfg = TSDBConn::tsdb_cfg;
        const Expected& e = *c.expected;
        EXPECT_EQ(cfg.host, e.host);
        EXPECT_EQ(cfg.port, e.port);
        EXPECT_EQ(cfg.user, e.user);
        EXPECT_EQ(cfg.password, e.password);
        EXPECT_EQ(cfg.dbname, e.dbname);
        EXPECT_EQ(cfg.autocommit, e.autocommit);
        // The form mirrors the loaded values; the combo shows dbname only as edit text and has no
        // entries until a list is fetched.
        EXPECT_EQ(dialog.host_input->text(), e.host);
        EXPECT_EQ(dialog.port_input->text(), QString::number(e.port));
        EXPECT_EQ(dialog.dbname_combo->currentText(), e.dbname);
        EXPECT_EQ(dialog.dbname_combo->count(), 0);
        EXPECT_EQ(log.records().size(), 0u);
    }
}

TEST_F(ConnectDialogTest, WindowTitleIconAndEditableCombo)
{
    auto dialog = makeDialog(kPlainConfig);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connect to TSDB"));
    EXPECT_FALSE(dialog->windowIcon().isNull());  // pics/ sits beside the test program
    EXPECT_TRUE(dialog->dbname_combo->isEditable());
    // The port field accepts any text, so the range and integer checks happen only in accept() and
    // in the popup refresh.
    EXPECT_EQ(dialog->port_input->validator(), nullptr);
    EXPECT_TRUE(dialog->port_input->inputMask().isEmpty());
}

// ---- OK: validation ------------------------------------------------------------------------

TEST_F(ConnectDialogTest, ValidationRefusesInOrderAndKeepsTheEarlierFieldsWritten)
{
    const QString hostMsg = QStringLiteral("Host cannot be empty");
    const QString portMsg = QStringLiteral("Port must be a valid integer between 1 and 65535");
    const QString dbMsg = QStringLiteral("Please select or enter a database name");
    // Validation runs host, then port, then dbname, and each field that passes is written to
    // tsdb_cfg before the next is checked: a bad port keeps the trimmed host, and a bad dbname
    // keeps the port, e.g. " +42 " is trimmed, parsed to 42 and stored before the dbname message.
    // dbname itself is never written on failure and stays cfgdb.
    const struct {
        const char* host;
        const char* port;
        const char* dbname;
        QString message;
        const char* hostAfter;
        int portAfter;
    } cases[] = {
        {"", "1", "db", hostMsg, "cfghost", 1111},
        {"   ", "1", "db", hostMsg, "cfghost", 1111},
        {" h1 ", "0", "db", portMsg, "h1", 1111},
        {"h1", "65536", "db", portMsg, "h1", 1111},
        {"h1", "-5", "db", portMsg, "h1", 1111},
        {"h1", "8a", "db", portMsg, "h1", 1111},
        {"h1", "", "db", portMsg, "h1", 1111},
        {"h1", "1.0", "db", portMsg, "h1", 1111},
        {"h1", "99999999999", "db", portMsg, "h1", 1111},
        {"h1", "1", "", dbMsg, "h1", 1},
        {"h1", "65535", "  ", dbMsg, "h1", 65535},
        {"h1", " +42 ", "", dbMsg, "h1", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + "|" + c.port + "|" + c.dbname);
        auto dialog = makeDialog(kPlainConfig);
        dialog->host_input->setText(QString::fromUtf8(c.host));
        dialog->port_input->setText(QString::fromUtf8(c.port));
        dialog->dbname_combo->setEditText(QString::fromUtf8(c.dbname));
        // Counts attempts to show that a validation failure stops before any connection is tried.
        int connects = 0;
        dialog->connect_tsdb = [&](const vontrel::ConnSettings&) {
            ++connects;
            return vontrel::ConnectionPtr();
        };

        // Created before accept() so the warning box it raises is recorded.
        ui_seam::Script script;
        dialog->accept();

        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(script.boxes()[0].text, c.message);
        EXPECT_EQ(TSDBConn::tsdb_cfg.host, QString::fromUtf8(c.hostAfter));
        EXPECT_EQ(TSDBConn::tsdb_cfg.port, c.portAfter);
        EXPECT_EQ(TSDBConn::tsdb_cfg.dbname, QStringLiteral("cfgdb"));
        EXPECT_EQ(connects, 0);
        // A refused OK leaves the dialog open with its result still Rejected.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
}

TEST_F(ConnectDialogTest, NoConnectionIsReportedAndASecondOkTriesAgain)
{
    auto dialog = makeDialog(kPlainConfig + "password = s3cret\n");
    const QByteArray configBefore = readFile(dir.configPath());
    TSDBConn::tag_list = {vontrel::TagInfo{99, kPrevious, {}}};
    std::vector<vontrel::ConnSettings> attempts;
    // Returning a null ConnectionPtr is treated as a failed connection, which gets the fixed
    // reason text in the box below.
    dialog->connect_tsdb = [&](const vontrel::ConnSettings& s) {
        attempts.push_back(s);
        return vontrel::ConnectionPtr();
    };
    // The typed name is trimmed before use, as the first attempt's dbname shows.
    dialog->dbname_combo->setEditText(QStringLiteral(" tsdb_typed "));

    ui_seam::Script script;
    LogCapture log;
    dialog->accept();
    // A second OK tries again, showing that a failure leaves the dialog usable.
    dialog->accept();

    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].host, QStringLiteral("cfghost"));
    EXPECT_EQ(attempts[0].port, 1111);
    EXPECT_EQ(attempts[0].dbname, QStringLiteral("tsdb_typed"));
    EXPECT_EQ(attempts[0].password, QStringLiteral("s3cret"));
    ASSERT_EQ(script.boxes().size(), 2u);
    for (const auto& box : script.boxes()) {
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, QStringLiteral("Connection Failed"));
        EXPECT_EQ(box.text, QStringLiteral("Cannot connect to TSDB\uFF1A\nFailed to connect to TSDB"));
    }
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // A failed connection leaves the tag list and config file as they were and logs nothing.
    ASSERT_EQ(TSDBConn::tag_list.size(), 1u);
    EXPECT_EQ(TSDBConn::tag_list[0].tag_name, kPrevious);
    EXPECT_EQ(readFile(dir.configPath()), configBefore);
    EXPECT_EQ(log.records().size(), 0u);
}

// ---- The database list ---------------------------------------------------------------------

TEST_F(ConnectDialogTest, OpeningTheListRefreshesItFirstAndReplacesATypedName)
{
    auto dialog = makeDialog(kPlainConfig);
    std::vector<vontrel::ConnSettings> asked;
    dialog->list_tsdbs = [&](const vontrel::ConnSettings& s) {
        asked.push_back(s);
        return QStringList{"tsdb_b", "tsdb_a"};
    };
    dialog->host_input->setText(QStringLiteral("  newhost "));
    dialog->port_input->setText(QStringLiteral("70000"));  // the range is OK's business
    dialog->dbname_combo->setEditText(QStringLiteral("typed"));

    ui_seam::Script script;
    // Opening the popup first writes the trimmed host and the parsed port into tsdb_cfg, then
    // calls list_tsdbs with those settings, fills the combo in the returned order and selects the
    // first entry, replacing the typed text; the popup still opens.
    dialog->dbname_combo->showPopup();

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].host, QStringLiteral("newhost"));
    EXPECT_EQ(asked[0].port, 70000);
    EXPECT_EQ(TSDBConn::tsdb_cfg.port, 70000);
    ASSERT_EQ(dialog->dbname_combo->count(), 2);
    EXPECT_EQ(dialog->dbname_combo->itemText(0), QStringLiteral("tsdb_b"));
    EXPECT_EQ(dialog->dbname_combo->itemText(1), QStringLiteral("tsdb_a"));
    EXPECT_EQ(dialog->dbname_combo->currentText(), QStringLiteral("tsdb_b"));
    EXPECT_TRUE(dialog->dbname_combo->view()->isVisible());
    EXPECT_TRUE(script.boxes().empty());
    dialog->dbname_combo->hidePopup();
}

TEST_F(ConnectDialogTest, ListRefreshFailuresKeepWhatTheyMust)
{
    auto dialog = makeDialog(kPlainConfig);
    int calls = 0;
    QStringList answer{"tsdb_one"};
    bool fail = false;
    // Throws to stand for a server error when fail is set, otherwise returns answer, which may be
    // empty.
    dialog->list_tsdbs = [&](const vontrel::ConnSettings&) -> QStringList {
        ++calls;
        if (fail)
            throw std::runtime_error("server said no");
        return answer;
    };
    ui_seam::Script script;
    dialog->dbname_combo->showPopup();
    dialog->dbname_combo->hidePopup();
    ASSERT_EQ(dialog->dbname_combo->count(), 1);

    // A port that is not an integer: host written, port kept, entries kept, the list opens.
    dialog->host_input->setText(QStringLiteral("h2"));
    // A non-integer port warns, skips the fetch (calls stays 1), keeps port 1111 and the existing
    // entry, yet the host is written and the popup still opens.
    dialog->port_input->setText(QStringLiteral("12ab"));
    dialog->dbname_combo->showPopup();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(TSDBConn::tsdb_cfg.host, QStringLiteral("h2"));
    EXPECT_EQ(TSDBConn::tsdb_cfg.port, 1111);
    EXPECT_EQ(dialog->dbname_combo->count(), 1);
    EXPECT_TRUE(dialog->dbname_combo->view()->isVisible());
    dialog->dbname_combo->hidePopup();

    // A fetch error: its text follows the prefix; host and port are written.
    dialog->port_input->setText(QStringLiteral("2222"));
    fail = true;
    // The thrown message follows the fetch error prefix; port 2222 is written before the fetch
    // fails.
    dialog->dbname_combo->showPopup();
    dialog->dbname_combo->hidePopup();
    EXPECT_EQ(TSDBConn::tsdb_cfg.port, 2222);

    // No names at all: the combo is left without entries.
    fail = false;
    // An empty answer clears the combo and raises an information box naming the tsdb prefix.
    answer.clear();
    dialog->dbname_combo->showPopup();
    dialog->dbname_combo->hidePopup();
    EXPECT_EQ(dialog->dbname_combo->count(), 0);

    // One box per failure path, in the order they were triggered.
    ASSERT_EQ(script.boxes().size(), 3u);
    EXPECT_EQ(script.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Port must be an integer"));
    EXPECT_EQ(script.boxes()[1].icon, QMessageBox::Warning);
    EXPECT_EQ(script.boxes()[1].title, QStringLiteral("Database List Error"));
    EXPECT_EQ(script.boxes()[1].text,
              QStringLiteral("Failed to fetch database list:\nserver said no"));
    EXPECT_EQ(script.boxes()[2].icon, QMessageBox::Information);
    EXPECT_EQ(script.boxes()[2].title, QStringLiteral("Info"));
    EXPECT_EQ(script.boxes()[2].text, QStringLiteral("No database found starting with 'tsdb'"));
}

TEST_F(ConnectDialogTest, ButtonsAreWiredToAcceptAndReject)
{
    auto dialog = makeDialog(kPlainConfig);
    const QByteArray before = readFile(dir.configPath());
    int connects = 0;
    dialog->connect_tsdb = [&](const vontrel::ConnSettings&) {
        ++connects;
        return vontrel::ConnectionPtr();
    };
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    // Buttons are located by their label text among the dialog's children.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("OK"))
            ok = button;
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    }
    ASSERT_TRUE(ok && cancel);

    ui_seam::Script script;
    dialog->host_input->clear();
    // Clicking OK runs the same validation as accept().
    ok->click();
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Host cannot be empty"));

    // Forces Accepted first so that Cancel must itself set Rejected.
    dialog->setResult(QDialog::Accepted);
    cancel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(connects, 0);
    // Neither button rewrote config.ini.
    EXPECT_EQ(readFile(dir.configPath()), before);
}

}  // namespace
