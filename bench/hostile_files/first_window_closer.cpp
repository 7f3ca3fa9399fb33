// Preloaded into the viewer program by bench_hostile_files: prints the title of each modal window
// that shows and closes it at once, so the program's start-up up to its first window (the
// connection dialog, or the error box when config.ini cannot be read) is timed by its exit.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdio>

namespace {

void closeModalWindow()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return;
    std::printf("window \"%s\"\n", qPrintable(dialog->windowTitle()));
    std::fflush(stdout);
    dialog->reject();
}

void startClosing()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, closeModalWindow);
    timer->start(5);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startClosing)
