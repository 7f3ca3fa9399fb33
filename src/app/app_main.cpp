// The trend viewer's entry point.

#include "app/app_constants.h"
#include "app/startup.h"
#include "app/unhandled_error_hook.h"
#include "log_config/log_config.h"

#include <QApplication>

namespace {

// Before main, once the libraries' own start-up work is done, so that every later line goes to
// the configured log.
[[maybe_unused]] const bool logging_configured =
    (log_config::setup_logging_from_ini(QString::fromLatin1(app_const::CONFIG_FILE)), true);

}  // namespace

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    GuardedApplication app(argc, argv);
    install_unhandled_error_hook();
    return run_startup(app);
}
