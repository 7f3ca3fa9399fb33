/*
 * Shows the connection dialog modally and reports whether it was accepted.
 */
#include "dialogs/connection_startup.h"

#include "dialogs/tsdb_connect_dialog.h"
#include "shims/loop_bridge.h"

bool init_tsdb_connection_via_dialog(QWidget* parent)
{
    TsdbConnectDialog dialog(parent);
    return exec_dialog(dialog) == QDialog::Accepted;
}
