#include "app/startup.h"

#include "app/app_frame.h"
#include "app/dpi_font.h"
#include "dialogs/connection_startup.h"
#include "shims/loop_bridge.h"

#include <QApplication>

#include <csignal>

int run_startup(QApplication& app)
{
    // A file-size limit then fails a write with "File too large" instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    adjust_font_for_dpi(app);
    if (!init_tsdb_connection_via_dialog())
        return 0;
    AppFrame main_window;
    main_window.show();
    return exec_app(app);
}
