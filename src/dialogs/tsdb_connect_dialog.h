#pragma once

#include "vontrel/conn_settings.h"
#include "vontrel/connection.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class DbNameCombo;
class QLineEdit;

// The start-up dialog: loads the connection settings from config.ini in the working directory
// into TSDBConn::tsdb_cfg, tests them on OK, reads the tag catalogue into TSDBConn::tag_list and
// writes host, port and database name back to config.ini.
class TsdbConnectDialog : public QDialog {
    Q_OBJECT

public:
    // Throws when config.ini is missing (std::runtime_error) or unreadable (IniError).
    explicit TsdbConnectDialog(QWidget* parent = nullptr);

    QLineEdit* host_input = nullptr;
    QLineEdit* port_input = nullptr;
    DbNameCombo* dbname_combo = nullptr;

    // The server calls, replaceable by tests that need a fault or a false result.
    std::function<vontrel::ConnectionPtr(const vontrel::ConnSettings&)> connect_tsdb;
    std::function<QStringList(const vontrel::ConnSettings&)> list_tsdbs;

    // Refreshes the database list, then opens it.
    void wrapped_showPopup();

public slots:
    void accept() override;

private:
    void _build_ui();
    void _load_config();
    void _hook_combo_popup();
    void _refresh_databases();

    // Writes host, port and dbname of TSDBConn::tsdb_cfg into config.ini; throws on failure.
    void _save_config();
};
