// Connects through the connection dialog, then shows the tag selection dialog by itself.

#include "dialogs/connection_startup.h"
#include "dialogs/selection_dialog.h"
#include "shims/loop_bridge.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        if (!init_tsdb_connection_via_dialog())
            return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    SelectionDialog dialog;
    exec_dialog(dialog);
    return 0;
}
