#pragma once

class QWidget;

// Runs the connection dialog modally; true when it was accepted. A missing or unreadable
// config.ini throws from here (the dialog's constructor).
bool init_tsdb_connection_via_dialog(QWidget* parent = nullptr);
