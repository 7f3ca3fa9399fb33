#include "app/failed_paints.h"

#include "app/app_constants.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace failed_paints {
namespace {

// The innermost paint being delivered; paints nest when a paint grabs another widget.
PaintDelivery* g_current = nullptr;

// A widget whose last paint failed: how many paints in a row have failed, and the timer of its
// further paint, a child of the widget, so that it goes with it.
struct Retry {
    QPointer<QTimer> timer;
    int failedPaints = 0;
};

// Empty while every paint succeeds, so that a paint that succeeds costs one look at it.
std::vector<Retry> g_retries;

std::vector<Retry>::iterator retryOf(const QWidget* widget)
{
    g_retries.erase(std::remove_if(g_retries.begin(), g_retries.end(),
                                   [](const Retry& r) { return r.timer.isNull(); }),
                    g_retries.end());
    return std::find_if(g_retries.begin(), g_retries.end(),
                        [widget](const Retry& r) { return r.timer->parent() == widget; });
}

void paintAgainLater(QWidget* widget)
{
    auto retry = retryOf(widget);
    if (retry == g_retries.end()) {
        auto* timer = new QTimer(widget);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, widget, [widget] { widget->update(); });
        retry = g_retries.insert(g_retries.end(), Retry{timer, 0});
    }
    ++retry->failedPaints;
    if (!retry->timer->isActive())
        retry->timer->start(retry_delay_ms(retry->failedPaints));
}

void paintSucceeded(QWidget* widget)
{
    if (g_retries.empty())
        return;
    const auto retry = retryOf(widget);
    if (retry == g_retries.end())
        return;
    delete retry->timer.data();
    g_retries.erase(retry);
}

}  // namespace

int retry_delay_ms(int failedPaints)
{
    if (failedPaints <= 1)
        return 0;
    const int doublings = std::min(failedPaints - 2, 16);
    return std::min(app_const::FIRST_PAINT_RETRY_WAIT_MS << doublings,
                    app_const::LONGEST_PAINT_RETRY_WAIT_MS);
}

PaintDelivery::PaintDelivery(QObject* receiver) : receiver_(receiver), outer_(g_current)
{
    g_current = this;
}

PaintDelivery::~PaintDelivery()
{
    g_current = outer_;
    auto* widget = qobject_cast<QWidget*>(receiver_.data());
    if (!widget)
        return;
    try {
        if (failed_)
            paintAgainLater(widget);
        else
            paintSucceeded(widget);
    } catch (...) {
        // Without room to remember the widget, it is not painted again.
    }
}

bool painting() { return g_current != nullptr; }

void paint_failed()
{
    if (g_current)
        g_current->failed_ = true;
}

}  // namespace failed_paints
