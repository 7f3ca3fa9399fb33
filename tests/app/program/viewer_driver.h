#pragma once

// What the drivers preloaded into the viewer program share: finding its windows, answering the
// connection dialog, and printing each "Unexpected Error" box between markers before closing it.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace viewer_driver {

inline QPushButton* buttonWithText(QWidget* parent, const QString& text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

inline QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("AppFrame") && w->isVisible())
            return w;
    return nullptr;
}

// Clicks from a timer of its own: a box the click opens runs a nested event loop, in which Qt
// would not fire the polling timer whose call is still running. `during` runs around the click
// only (set up before it, undone after it).
template <typename Around>
void clickSoon(QPushButton* button, Around during)
{
    QTimer::singleShot(0, button, [button, during = std::move(during)] {
        during(true);
        QTest::mouseClick(button, Qt::LeftButton);
        during(false);
    });
}

// True when a message box was open: its title and text are printed and it is closed.
inline bool printAndCloseBox()
{
    static int boxes = 0;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return false;
    std::fprintf(stderr, "=== box %d: %s ===\n%s=== end of box ===\n", ++boxes,
                 qPrintable(box->windowTitle()), qPrintable(box->text()));
    box->done(QMessageBox::Ok);
    return true;
}

// True once the connection dialog has been answered with OK (a click on a later turn).
inline bool connectionAccepted()
{
    static bool accepted = false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!accepted && modal && modal->windowTitle() == QStringLiteral("Connect to TSDB"))
        if (QPushButton* ok = buttonWithText(modal, QStringLiteral("OK"))) {
            accepted = true;
            clickSoon(ok, [](bool) {});
        }
    return accepted;
}

// Calls `step` every 50 ms from the start of the event loop.
template <typename Step>
void pollFromTheStart(Step step)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, step);
    timer->start(50);
}

}  // namespace viewer_driver
