// Preloaded into the viewer program, this plays a user and a failing library: it accepts the
// connection dialog, then clicks the time bar's play button with the display-data timer's
// QTimer::stop made to throw, so that the error arises inside the timer's set_history_mode slot.
// Every "Unexpected Error" box is printed between markers and closed, then the program is ended.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

bool g_stopFails = false;

QPushButton* buttonWithText(QWidget* parent, const QString& text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("AppFrame") && w->isVisible())
            return w;
    return nullptr;
}

// The time bar's only push button with an icon and no text.
QPushButton* playButton(QWidget* window)
{
    QWidget* bar = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->inherits("SpanControl"))
            bar = w;
    if (!bar)
        return nullptr;
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        if (b->text().isEmpty() && !b->icon().isNull())
            return b;
    return nullptr;
}

// Clicks from a timer of its own: a box the click opens runs a nested event loop, in which Qt
// would not fire the polling timer whose call is still running.
void clickSoon(QPushButton* button, bool stopFails)
{
    QTimer::singleShot(0, button, [button, stopFails] {
        g_stopFails = stopFails;
        QTest::mouseClick(button, Qt::LeftButton);
        g_stopFails = false;
    });
}

void step()
{
    static bool connected = false;
    static bool clicked = false;
    static int boxes = 0;
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        std::fprintf(stderr, "=== box %d: %s ===\n%s=== end of box ===\n", ++boxes,
                     qPrintable(box->windowTitle()), qPrintable(box->text()));
        box->done(QMessageBox::Ok);
        // The report is complete; a second box would show before this.
        QTimer::singleShot(1000, [] { QApplication::closeAllWindows(); });
        return;
    }
    if (!connected && modal && modal->windowTitle() == QStringLiteral("Connect to TSDB")) {
        if (QPushButton* ok = buttonWithText(modal, QStringLiteral("OK"))) {
            connected = true;
            clickSoon(ok, false);
        }
        return;
    }
    if (QWidget* window = mainWindow(); window && !clicked && !modal) {
        if (QPushButton* play = playButton(window)) {
            clicked = true;
            clickSoon(play, true);
            // Ends the program even when no box shows.
            QTimer::singleShot(20000, [] { QApplication::closeAllWindows(); });
        }
    }
}

void startDriving()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, step);
    timer->start(50);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)

// Stands in for Qt's own: fails once for the display-data timer after the click, and otherwise
// does what Qt does.
void QTimer::stop()
{
    if (g_stopFails && parent() && parent()->inherits("DispDataTimer")) {
        g_stopFails = false;
        throw std::runtime_error("the refresh timer refused to stop");
    }
    using Stop = void (*)(QTimer*);
    static const auto qtStop = reinterpret_cast<Stop>(dlsym(RTLD_NEXT, "_ZN6QTimer4stopEv"));
    if (!qtStop)
        std::abort();
    qtStop(this);
}
