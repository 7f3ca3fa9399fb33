#pragma once

// What the error drivers keep of the viewer they drive through the same stages: start it, show
// the tags, hold a view, take a baseline, make something fail, and watch the window recover.

#include "drawings.h"
#include "error_boxes_seen.h"
#include "viewer_driver.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace viewer_driver {

enum class Stage { Starting, Loading, Preparing, Baseline, Failing, Recovering, Done };

struct DrivenViewer {
    Stage stage = Stage::Starting;
    QElapsedTimer clock;  // since the stage began
    QWidget* window = nullptr;
    QCustomPlot* plot = nullptr;
    QPointer<QWidget> target;  // the widget whose paint fails
    Replots replots;
    QImage plotBefore;
    QImage targetBefore;
    ErrorBoxesSeen boxes;  // of the hook
    QElapsedTimer held;    // since the box open now was seen
    // Replots that showed a later end of the time window: live cycles drawn.
    int cyclesDrawn = 0;
    double windowEnd = 0;

    void setStage(Stage s)
    {
        stage = s;
        clock.start();
    }
    void askForReplot() { replots.ask(plot); }

    // Once the main window shows (false until then): finds its plot, counts the live cycles it
    // draws, has `onReplot` called after each of its replots, shows the tags of the file
    // KV_SETTINGS_PNG, ends the program after `endAfterMs` whatever happens, and goes on to
    // Loading.
    template <typename OnReplot>
    bool start(int endAfterMs, OnReplot onReplot)
    {
        window = mainWindow();
        if (!window || !(plot = window->findChild<QCustomPlot*>()))
            return false;
        QObject::connect(plot, &QCustomPlot::afterReplot, [this] {
            if (plot->xAxis->range().upper != windowEnd)
                ++cyclesDrawn;
            windowEnd = plot->xAxis->range().upper;
        });
        QObject::connect(plot, &QCustomPlot::afterReplot, onReplot);
        QTimer::singleShot(endAfterMs, [] { QApplication::closeAllWindows(); });
        dropSettingsFile(window);
        setStage(Stage::Loading);
        return true;
    }
    QImage onScreen(QWidget* widget) const { return viewer_driver::onScreen(window, widget); }

    // The tags' data drawn by a few live cycles (the first change of the window is the window's
    // own set-up). Checked each turn, it is true right after a cycle was drawn, long before the
    // timer starts the next: a pause then leaves no query on its way.
    bool liveCyclesDrawn() const { return cyclesDrawn >= 3; }
};

}  // namespace viewer_driver
