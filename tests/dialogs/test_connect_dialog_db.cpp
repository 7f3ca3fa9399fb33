/*
 * Runs TsdbConnectDialog against a scratch database from testdb::ScratchDb, covering the full
 * accept() path: connecting, loading the live tag catalogue and rewriting config.ini. The fixture
 * seeds tag_info with one deleted row and writes a config naming an unreachable server, so only
 * the values typed into the fields reach the database. On success tag_list holds only undeleted
 * tags and the config keeps its other sections and stored credentials, takes the new host, port
 * and dbname, and is left readable by its owner only; failures leave the tag list and file as they
 * were. A password full of punctuation checks that it round-trips verbatim and never shows in logs
 * or boxes.
 */
#include "dialog_test_support.h"
#include "dialogs/connection_startup.h"
#include "dialogs/db_name_combo.h"
#include "dialogs/tsdb_connect_dialog.h"
#include "log_capture.h"
#include "shared/shared_state.h"
#include "shims/ui_seam.h"
#include "test_db.h"
#include "vontrel/connection.h"

#include <QLineEdit>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

namespace {

// Characters an INI reader could take as comment or separator, so a verbatim round trip and any
// leak are both visible.
const QByteArray kPassword = "pw;a,b%c#d\\e";
// Every connection failure box starts with this fixed prefix, followed by the reason.
const QString kConnectFailedPrefix = QStringLiteral("Cannot connect to TSDB\uFF1A\n");

// Returns only the permission bits, e.g. 0600, or -1 when stat fails.
int fileMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

class ConnectDialogDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state_for_tests();
        // Tag 2 is marked deleted so the success tests can show it is filtered out; tag 3 has an
        // empty JSON description.
        db.exec("INSERT INTO tag_info (tag_id, tag_name, description, deleted) VALUES"
                " (1, 'A', '{\"desc\": \"Alpha\"}', false),"
                " (2, 'B', '{\"desc\": \"gone\"}', true),"
                " (3, 'C', '{}', false)");
        server = db.settings(false);
    }

    // A config.ini that names a server nobody listens on, so the test's own field values are
    // what reaches the database.
    void writeConfig()
    {
        // A comment line, mixed key case and sections on both sides of TSDBConnection show what
        // saving keeps, drops and normalizes.
        writeFile(dir.configPath(),
                  "; written by hand\n[Logging]\nLevel = INFO\n\n"
                  "[TSDBConnection]\nHost = wronghost\nport = 1\nUser = " +
                      server.user.toUtf8() + "\npassword = " + kPassword +
                      "\ndbname = tsdb_nothing\nautocommit = off\n"
                      "[Extra]\nk = v\n");
    }

    void fillFields(TsdbConnectDialog& dialog, int port)
    {
        dialog.host_input->setText(server.host);
        dialog.port_input->setText(QString::number(port));
        dialog.dbname_combo->setEditText(server.dbname);
    }

    QByteArray expectedConfig() const
    {
        // The saved form: keys in lower case, the leading comment gone, a blank line after each
        // section, user, password and autocommit kept as written, and only host, port and dbname
        // taken from the form.
        return "[Logging]\nlevel = INFO\n\n[TSDBConnection]\nhost = " + server.host.toUtf8() +
               "\nport = " + QByteArray::number(server.port) + "\nuser = " +
               server.user.toUtf8() + "\npassword = " + kPassword + "\ndbname = " +
               server.dbname.toUtf8() + "\nautocommit = off\n\n[Extra]\nk = v\n\n";
    }

    // Scans every captured log line and every box text for the password.
    static void expectNoPassword(const LogCapture& log, const ui_seam::Script& script)
    {
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find(kPassword.constData()), std::string::npos) << line;
        for (const auto& box : script.boxes())
            EXPECT_FALSE(box.text.contains(QString::fromUtf8(kPassword))) << box.text.toStdString();
    }

    testdb::ScratchDb db;
    vontrel::ConnSettings server;
    TempWorkingDir dir;
};

TEST_F(ConnectDialogDbTest, SuccessLoadsLiveTagsAndRewritesConfigOwnerOnly)
{
    writeConfig();
    ui_seam::Script script;
    // The scripted answer fills the form and accepts while the dialog runs, so
    // init_tsdb_connection_via_dialog sees an accepted dialog.
    script.answerDialog([this](QDialog& d) {
        auto& dialog = static_cast<TsdbConnectDialog&>(d);
        fillFields(dialog, server.port);
        dialog.accept();
        return dialog.result();
    });
    LogCapture log;

    ASSERT_TRUE(init_tsdb_connection_via_dialog());

    EXPECT_TRUE(script.boxes().empty());
    // The deleted tag 2 is skipped, and desc() returns the desc value from the JSON description.
    ASSERT_EQ(TSDBConn::tag_list.size(), 2u);
    EXPECT_EQ(TSDBConn::tag_list[0].tag_id, 1);
    EXPECT_EQ(TSDBConn::tag_list[0].desc(), QStringLiteral("Alpha"));
    EXPECT_EQ(TSDBConn::tag_list[1].tag_id, 3);
    const auto& cfg = TSDBConn::tsdb_cfg;
    EXPECT_EQ(cfg.host, server.host);
    EXPECT_EQ(cfg.port, server.port);
    EXPECT_EQ(cfg.dbname, server.dbname);
    EXPECT_EQ(cfg.password, QString::fromUtf8(kPassword));
    EXPECT_FALSE(cfg.autocommit);

    EXPECT_EQ(readFile(dir.configPath()), expectedConfig());
    // Owner read and write only, since the file holds the password.
    EXPECT_EQ(fileMode(dir.configPath()), 0600);
    // Saving logs exactly one info record naming the absolute path.
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].first, spdlog::level::info);
    EXPECT_EQ(log.records()[0].second, "Configuration saved to " + dir.configPath().toStdString());
    expectNoPassword(log, script);
}

TEST_F(ConnectDialogDbTest, WrongPortShowsConnectionFailedAndTheDialogStaysUsable)
{
    writeConfig();
    const QByteArray before = readFile(dir.configPath());
    TsdbConnectDialog dialog;
    TSDBConn::tag_list = {vontrel::TagInfo{42, QStringLiteral("old"), {}}};
    ui_seam::Script script;
    LogCapture log;

    fillFields(dialog, 1);  // nothing listens on port 1
    dialog.accept();

    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Connection Failed"));
    // A non-empty reason follows the prefix.
    EXPECT_TRUE(script.boxes()[0].text.startsWith(kConnectFailedPrefix));
    EXPECT_GT(script.boxes()[0].text.size(), kConnectFailedPrefix.size());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(TSDBConn::tag_list.size(), 1u);
    EXPECT_EQ(TSDBConn::tag_list[0].tag_id, 42);
    // The port from the failed attempt stays in tsdb_cfg even though the file is unchanged.
    EXPECT_EQ(TSDBConn::tsdb_cfg.port, 1);
    EXPECT_EQ(readFile(dir.configPath()), before);

    // Correct values on the same dialog then succeed without raising another box.
    fillFields(dialog, server.port);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(TSDBConn::tag_list.size(), 2u);
    EXPECT_EQ(script.boxes().size(), 1u);
    expectNoPassword(log, script);
}

// libpq's reason quotes the host, which config.ini may make megabytes long: the box shows a
// bounded part, so that it neither takes long to lay out nor to show.
TEST_F(ConnectDialogDbTest, AHostOfAHugeConfigEntryGivesAShortBox)
{
    writeConfig();
    TsdbConnectDialog dialog;
    ui_seam::Script script;

    fillFields(dialog, server.port);
    dialog.host_input->setText(QString(100'000, QLatin1Char('h')));
    dialog.accept();

    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Connection Failed"));
    EXPECT_TRUE(script.boxes()[0].text.startsWith(kConnectFailedPrefix));
    // A 100000-character host still gives a box under 2000 characters.
    EXPECT_LT(script.boxes()[0].text.size(), 2000) << script.boxes()[0].text.left(300).toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(ConnectDialogDbTest, FailedCatalogueReadClosesTheConnectionItOpened)
{
    writeConfig();
    db.exec("DROP TABLE tag_info");
    TsdbConnectDialog dialog;
    vontrel::ConnectionPtr opened;
    // Wraps get_conn to keep the handle, so the test can see that the dialog closes it once
    // reading tag_info fails.
    dialog.connect_tsdb = [&](const vontrel::ConnSettings& s) {
        opened = vontrel::get_conn(s);
        return opened;
    };
    ui_seam::Script script;

    fillFields(dialog, server.port);
    dialog.accept();

    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->closed());
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Connection Failed"));
    // The reason is the server's error text, which names the dropped table.
    EXPECT_TRUE(script.boxes()[0].text.startsWith(kConnectFailedPrefix + "ERROR:"))
        << script.boxes()[0].text.toStdString();
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("tag_info")));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(ConnectDialogDbTest, ReadOnlyConfigWarnsAndStillAccepts)
{
    writeConfig();
    const QByteArray before = readFile(dir.configPath());
    // Read-only for everyone, so saving fails after a successful connection.
    ASSERT_TRUE(QFile::setPermissions(dir.configPath(), QFileDevice::ReadOwner |
                                                            QFileDevice::ReadGroup |
                                                            QFileDevice::ReadOther));
    TsdbConnectDialog dialog;
    ui_seam::Script script;

    fillFields(dialog, server.port);
    dialog.accept();

    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Config Save Warning"));
    EXPECT_TRUE(script.boxes()[0].text.startsWith(
        QStringLiteral("Connection successful but failed to save config:\n")));
    // A save failure is only a warning: the dialog accepts with tags and dbname loaded, and the
    // file keeps its old content.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(TSDBConn::tag_list.size(), 2u);
    EXPECT_EQ(TSDBConn::tsdb_cfg.dbname, server.dbname);
    EXPECT_EQ(readFile(dir.configPath()), before);
}

TEST_F(ConnectDialogDbTest, ConfigDeletedWhileOpenIsCreatedWithTheConnectionKeysOnly)
{
    writeConfig();
    TsdbConnectDialog dialog;
    // Removed after construction, so loading succeeded but saving finds no file.
    ASSERT_TRUE(QFile::remove(dir.configPath()));
    ui_seam::Script script;

    fillFields(dialog, server.port);
    dialog.accept();

    EXPECT_TRUE(script.boxes().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The recreated file holds only the section with host, port and dbname; user, password and
    // autocommit are not written.
    EXPECT_EQ(readFile(dir.configPath()),
              "[TSDBConnection]\nhost = " + server.host.toUtf8() + "\nport = " +
                  QByteArray::number(server.port) + "\ndbname = " + server.dbname.toUtf8() +
                  "\n\n");
    EXPECT_EQ(fileMode(dir.configPath()), 0600);
}

TEST_F(ConnectDialogDbTest, DatabaseListOffersOnlyTsdbNames)
{
    writeConfig();
    TsdbConnectDialog dialog;
    ui_seam::Script script;
    fillFields(dialog, server.port);
    // Text that the first fetched name must replace.
    dialog.dbname_combo->setEditText(QStringLiteral("typed by hand"));

    dialog.dbname_combo->showPopup();
    dialog.dbname_combo->hidePopup();

    EXPECT_TRUE(script.boxes().empty());
    QStringList names;
    for (int i = 0; i < dialog.dbname_combo->count(); ++i)
        names << dialog.dbname_combo->itemText(i);
    EXPECT_TRUE(names.contains(server.dbname)) << names.join(',').toStdString();
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith(QStringLiteral("tsdb"))) << name.toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("postgres")));
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(dialog.dbname_combo->currentText(), names.first());

    // An unreachable server: the reason follows the fixed prefix, the entries stay.
    dialog.port_input->setText(QStringLiteral("1"));
    dialog.dbname_combo->showPopup();
    dialog.dbname_combo->hidePopup();
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Database List Error"));
    EXPECT_TRUE(script.boxes()[0].text.startsWith(
        QStringLiteral("Failed to fetch database list:\n")));
    // Longer than the prefix, so a reason follows it.
    EXPECT_GT(script.boxes()[0].text.size(), 32);
    // A failed fetch keeps the entries from the earlier refresh.
    EXPECT_EQ(dialog.dbname_combo->count(), names.size());
}

}  // namespace
