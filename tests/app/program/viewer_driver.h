#pragma once

// What the drivers preloaded into the viewer program share: finding its windows and their parts,
// answering the connection dialog, printing each "Unexpected Error" box between markers before
// closing it, reading what the screen shows, and calling the real function a driver stands in
// for.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <utility>

namespace viewer_driver {

// The definition the preloaded one stands in for.
template <typename F>
F realFunction(const char* mangled)
{
    static_assert(sizeof(F) == sizeof(void*));
    void* real = dlsym(RTLD_NEXT, mangled);
    if (!real)
        std::abort();
    return reinterpret_cast<F>(real);
}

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

template <typename W = QWidget>
W* childInheriting(QWidget* parent, const char* className)
{
    for (W* w : parent->findChildren<W*>())
        if (w->inherits(className))
            return w;
    return nullptr;
}

// The time bar's play/pause button: the only push button there with an icon and no text.
inline QPushButton* playButton(QWidget* window)
{
    QWidget* bar = childInheriting(window, "SpanControl");
    if (!bar)
        return nullptr;
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        if (b->text().isEmpty() && !b->icon().isNull())
            return b;
    return nullptr;
}

// What `window` shows of `widget` now, from the backing store, without painting anything.
inline QImage onScreen(QWidget* window, QWidget* widget)
{
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return window->windowHandle()
        ->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

// As a user drops the screenshot file KV_SETTINGS_PNG on the viewer: Qt delivers a drop to the
// widget that accepted the drag's entry.
inline void dropSettingsFile(QWidget* window)
{
    // The viewer tab has no meta-object of its own.
    QWidget* tab = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (std::strstr(typeid(*w).name(), "ViewerTabWidget"))
            tab = w;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromLocal8Bit(qgetenv("KV_SETTINGS_PNG")))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &drop);
}

inline int openErrorBoxes()
{
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("Unexpected Error"))
            ++open;
    return open;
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
