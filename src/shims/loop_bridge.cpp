/*
 * Sends each blocking dialog and menu call to the current test script when one is set, and
 * otherwise to Qt's own modal loop.
 */
#include "shims/loop_bridge.h"

#include "shims/ui_seam.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>

int exec_app(QApplication& app) { return app.exec(); }

int exec_dialog(QDialog& dialog)
{
    if (auto* script = ui_seam::Script::current())
        return script->takeDialog(dialog);
    return dialog.exec();
}

QAction* exec_menu(QMenu& menu, const QPoint& pos, QAction* action)
{
    if (auto* script = ui_seam::Script::current())
        return script->takeMenu(menu);
    return menu.exec(pos, action);
}
