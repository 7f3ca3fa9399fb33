/*
 * Builds the start-up connection dialog and fills it from config.ini, read into the shared
 * TSDBConn::tsdb_cfg when the dialog is constructed. On OK it checks the fields, opens a
 * connection through connect_tsdb, loads the tag catalogue into TSDBConn::tag_list, closes the
 * connection and saves the settings. The constructor's order matters: _build_ui creates the
 * widgets that _load_config fills and that _hook_combo_popup wires. Opening the database combo
 * goes through wrapped_showPopup, which first asks the server for its databases through
 * list_tsdbs. Errors show message boxes and keep the dialog open; only a failed save lets it close
 * anyway.
 */
#include "dialogs/tsdb_connect_dialog.h"

#include "dialogs/connection_config.h"
#include "dialogs/db_name_combo.h"
#include "dialogs/dialog_constants.h"
#include "shims/slot_guard.h"
#include "support/program_icon.h"
#include "shared/shared_state.h"
#include "shims/ui_seam.h"
#include "support/ini_document.h"
#include "support/text_format.h"
#include "vontrel/tag.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <spdlog/spdlog.h>

#include <stdexcept>

namespace {

void closeQuietly(const vontrel::ConnectionPtr& connection)
{
    // A null connection is ignored, so both the failure path and the success path of accept can
    // call this.
    if (!connection)
        return;
    try {
        connection->close();
    } catch (...) {
        // The test is over either way; a failed close changes nothing for the user.
    }
}

// A server's reason quotes what it was given, the host from config.ini among them, which may be
// megabytes long: a box shows its start.
QString reasonText(const std::exception& e)
{
    // The text is cut to SHOWN_TEXT_MAX_CHARS characters before it reaches a message box.
    return textfmt::textStart(QString::fromUtf8(e.what()), textfmt::SHOWN_TEXT_MAX_CHARS, false);
}

}  // namespace

using namespace dialogs;

TsdbConnectDialog::TsdbConnectDialog(QWidget* parent)
    : QDialog(parent),
      connect_tsdb([](const vontrel::ConnSettings& s) { return vontrel::get_conn(s); }),
      list_tsdbs(&vontrel::fetch_available_tsdbs)
{
    setWindowTitle(kConnectTitle);
    setWindowIcon(programIcon(kWindowIconPath));
    _build_ui();
    // Throws on a missing or unreadable file, so construction fails and the caller has to catch
    // it.
    _load_config();
    _hook_combo_popup();
}

void TsdbConnectDialog::_build_ui()
{
    // These defaults stand only until _load_config overwrites them.
    host_input = new QLineEdit(kLoopbackHost, this);
    port_input = new QLineEdit(portText(kDefaultPort), this);
    dbname_combo = new DbNameCombo(this);
    dbname_combo->setEditable(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(kHostLabel, this), 0, 0);
    grid->addWidget(host_input, 0, 1);
    grid->addWidget(new QLabel(kPortLabel, this), 1, 0);
    grid->addWidget(port_input, 1, 1);
    grid->addWidget(new QLabel(kDbnameLabel, this), 2, 0);
    grid->addWidget(dbname_combo, 2, 1);

    auto* okButton = new QPushButton(kOkText, this);
    auto* cancelButton = new QPushButton(kCancelText, this);
    slot_guard::connect(okButton, &QPushButton::clicked, this, &TsdbConnectDialog::accept);
    slot_guard::connect(cancelButton, &QPushButton::clicked, this, &TsdbConnectDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
}

void TsdbConnectDialog::_load_config()
{
    // The path is resolved against the current working directory and stored, and _save_config
    // reads it again later.
    TSDBConn::ini_path = QDir::current().absoluteFilePath(kConfigFileName);
    if (!QFileInfo(TSDBConn::ini_path).isFile()) {
        const std::string message = (kConfigMissingPrefix + TSDBConn::ini_path).toStdString();
        spdlog::error(message);
        throw std::runtime_error(message);
    }
    // Only the connection section is read here; _save_config loads the whole file so that it can
    // keep the other entries.
    const IniDocument doc = IniDocument::loadSection(TSDBConn::ini_path, kConnSection);
    TSDBConn::tsdb_cfg = connSettingsFromIni(doc);

    const auto& cfg = TSDBConn::tsdb_cfg;
    host_input->setText(cfg.host);
    port_input->setText(portText(cfg.port));
    dbname_combo->setEditText(cfg.dbname);
}

void TsdbConnectDialog::_hook_combo_popup()
{
    dbname_combo->setPopupHandler([this] { wrapped_showPopup(); });
}

void TsdbConnectDialog::wrapped_showPopup()
{
    _refresh_databases();
    // The popup opens even when the refresh failed, showing whatever items the combo still holds.
    dbname_combo->showOriginalPopup();
}

void TsdbConnectDialog::_refresh_databases()
{
    auto& cfg = TSDBConn::tsdb_cfg;
    // The host is written into the shared settings before the port is checked, so a bad port
    // leaves the new host with the old port.
    cfg.host = host_input->text().trimmed();
    const auto port = integerFromText(port_input->text());
    if (!port) {
        ui_seam::warning(this, kErrorTitle, kPortNotIntegerText);
        return;
    }
    cfg.port = *port;

    try {
        const QStringList names = list_tsdbs(cfg);
        // The combo is cleared only after list_tsdbs has returned, so a thrown error leaves the
        // previous items in place.
        dbname_combo->clear();
        dbname_combo->addItems(names);
        if (!names.isEmpty())
            dbname_combo->setEditText(names.first());
        else
            ui_seam::information(this, kInfoTitle, kNoDatabaseText);
    } catch (const std::exception& e) {
        ui_seam::warning(this, kListErrorTitle, kListErrorPrefix + reasonText(e));
    }
}

void TsdbConnectDialog::accept()
{
    auto& cfg = TSDBConn::tsdb_cfg;
    const ConnectionFields fields{host_input->text(), port_input->text(),
                                  dbname_combo->currentText()};
    // A refusal is shown and the dialog stays open, with no connection attempt.
    if (const auto refusal = applyConnectionFields(fields, cfg)) {
        ui_seam::warning(this, kErrorTitle, *refusal);
        return;
    }

    vontrel::ConnectionPtr connection;
    try {
        connection = connect_tsdb(cfg);
        // A null result is raised as an error so that the same catch reports it and closes the
        // connection.
        if (!connection)
            throw std::runtime_error(kNoConnectionText);
        // tag_list changes only if get_all_tags returns; on a throw it keeps its previous
        // contents.
        TSDBConn::tag_list = vontrel::get_all_tags(*connection, false);
    } catch (const std::exception& e) {
        ui_seam::critical(this, kConnectFailedTitle,
                          kConnectFailedPrefix + reasonText(e));
        closeQuietly(connection);
        return;
    }
    closeQuietly(connection);

    try {
        // The connection test has already passed, so a failed save only warns and the dialog still
        // accepts.
        _save_config();
    } catch (const std::exception& e) {
        ui_seam::warning(this, kSaveWarningTitle, kSaveWarningPrefix + QString::fromUtf8(e.what()));
    }
    QDialog::accept();
}

void TsdbConnectDialog::_save_config()
{
    IniDocument doc;
    // With no file, an empty document is saved, holding just the connection keys.
    if (QFileInfo::exists(TSDBConn::ini_path))
        doc = IniDocument::load(TSDBConn::ini_path);
    const auto& cfg = TSDBConn::tsdb_cfg;
    storeConnectionKeys(doc, cfg.host, cfg.port, cfg.dbname);
    // The file may hold the database password.
    doc.save(kConfigFileName, FileMode::OwnerOnly);
    spdlog::info((kConfigSavedPrefix + TSDBConn::ini_path).toStdString());
}
