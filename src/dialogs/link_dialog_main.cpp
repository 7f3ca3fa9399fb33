// Shows the connection dialog by itself, from a small test window.

#include "dialogs/dialog_constants.h"
#include "dialogs/tsdb_connect_dialog.h"
#include "shared/shared_state.h"
#include "shims/loop_bridge.h"
#include "shims/slot_guard.h"
#include "shims/ui_seam.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <iostream>
#include <string>

using namespace dialogs;

namespace {

void openConnectionDialog(QWidget& window)
{
    try {
        // The dialog is built inside the try, so a throw from its constructor is caught below,
        // along with one from the modal run.
        TsdbConnectDialog dialog(&window);
        if (exec_dialog(dialog) == QDialog::Accepted) {
            // After acceptance the message reads the host, port and database from the shared
            // TSDBConn::tsdb_cfg.
            const auto& cfg = TSDBConn::tsdb_cfg;
            ui_seam::information(&window, kTestSuccessTitle,
                                 QStringLiteral("Test connected to database:\nHost: ") + cfg.host +
                                     QStringLiteral("\nPort: ") +
                                     QString::fromStdString(std::to_string(cfg.port)) +
                                     QStringLiteral("\nDatabase: ") + cfg.dbname);
        } else {
            std::cout << kTestCancelledText << std::endl;
        }
    } catch (const std::exception& e) {
        // No dialog without a readable config.ini; the reason is already in the log.
        std::cerr << e.what() << std::endl;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(kTestWindowTitle);
    auto* layout = new QVBoxLayout(&window);
    auto* openButton = new QPushButton(kOpenDialogButton, &window);
    layout->addWidget(openButton);
    // Each click builds a fresh dialog, so it can be opened, cancelled and opened again. The
    // lambda captures window by reference, which stays valid because window lives until main
    // returns.
    slot_guard::connect(openButton, &QPushButton::clicked, &window,
                        [&window] { openConnectionDialog(window); });
    window.show();

    // The event loop's result becomes the program's exit code.
    return exec_app(app);
}
