#include "app/failed_paints.h"

#include "app/app_constants.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace failed_paints {
namespace {

// The innermost paint being delivered; paints nest when a paint grabs another widget.
PaintDelivery* g_current = nullptr;

// On a widget whose last paint failed: how many paints in a row have failed. It goes with the
// widget.
constexpr const char* kFailedPaints = "_kv_failed_paints";

// The timer of a widget's further paint, a child of the widget.
const QString kRetryTimer = QStringLiteral("_kv_paint_retry");

QTimer* retryTimerOf(QWidget* widget)
{
    return widget->findChild<QTimer*>(kRetryTimer, Qt::FindDirectChildrenOnly);
}

void paintAgainLater(QWidget* widget)
{
    const int failed = widget->property(kFailedPaints).toInt() + 1;
    widget->setProperty(kFailedPaints, failed);
    QTimer* retry = retryTimerOf(widget);
    if (!retry) {
        retry = new QTimer(widget);
        retry->setObjectName(kRetryTimer);
        retry->setSingleShot(true);
        QObject::connect(retry, &QTimer::timeout, widget, [widget] { widget->update(); });
    }
    if (!retry->isActive())
        retry->start(retry_delay_ms(failed));
}

void paintSucceeded(QWidget* widget)
{
    if (!widget->property(kFailedPaints).isValid())
        return;
    widget->setProperty(kFailedPaints, QVariant());
    delete retryTimerOf(widget);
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
