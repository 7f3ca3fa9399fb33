// Preloaded into the viewer program, this plays a user and a failing library: it accepts the
// connection dialog, then clicks the time bar's play button with the display-data timer's
// QTimer::stop made to throw, so that the error arises inside the timer's set_history_mode slot.
// Every "Unexpected Error" box is printed between markers and closed; once the event loop has
// run on for two turns without another, the program is ended.

#include "viewer_driver.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace {

bool g_stopFails = false;

void step()
{
    static bool clicked = false;
    // Turns without a box since the first closed: a second box, waiting, opens as the first
    // closes.
    static int turnsAfterBox = -1;
    if (viewer_driver::printAndCloseBox()) {
        turnsAfterBox = 0;
        return;
    }
    if (turnsAfterBox >= 0 && ++turnsAfterBox == 2)
        QApplication::closeAllWindows();
    if (!viewer_driver::connectionAccepted())
        return;
    QWidget* window = viewer_driver::mainWindow();
    if (window && !clicked && !QApplication::activeModalWidget()) {
        if (QPushButton* play = viewer_driver::playButton(window)) {
            clicked = true;
            viewer_driver::clickSoon(play, [](bool clicking) { g_stopFails = clicking; });
            // Ends the program even when no box shows.
            QTimer::singleShot(20000, [] { QApplication::closeAllWindows(); });
        }
    }
}

void startDriving() { viewer_driver::pollFromTheStart(step); }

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
    static const auto qtStop = viewer_driver::realFunction<Stop>("_ZN6QTimer4stopEv");
    qtStop(this);
}
