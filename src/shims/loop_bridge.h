#pragma once

#include <QPoint>

class QAction;
class QApplication;
class QDialog;
class QMenu;

// The one place where the program enters a blocking toolkit loop. Tests answer dialogs and
// menus through ui_seam::Script instead of a real modal loop.

// Runs the application's event loop; returns its exit code.
int exec_app(QApplication& app);
// Shows the dialog modally; returns its result code (QDialog::Accepted or Rejected, or the
// code given to done()).
int exec_dialog(QDialog& dialog);
// Pops the menu up at pos (screen coordinates) with action placed there; returns the chosen
// action, or nullptr when the menu was dismissed.
QAction* exec_menu(QMenu& menu, const QPoint& pos, QAction* action = nullptr);
