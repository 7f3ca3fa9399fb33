#include "app/failed_paints.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace failed_paints {
namespace {

// The innermost paint being delivered; paints nest when a paint grabs another widget.
PaintDelivery* g_current = nullptr;

// Marks a widget whose last paint failed; it goes with the widget.
constexpr const char* kLastPaintFailed = "_kv_last_paint_failed";

void paintOnceMore(QWidget* widget)
{
    if (widget->property(kLastPaintFailed).toBool())
        return;  // the paint that failed was already the one more
    widget->setProperty(kLastPaintFailed, true);
    QTimer::singleShot(0, widget, [widget] { widget->update(); });
}

void paintSucceeded(QWidget* widget)
{
    if (widget->property(kLastPaintFailed).isValid())
        widget->setProperty(kLastPaintFailed, QVariant());
}

}  // namespace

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
            paintOnceMore(widget);
        else
            paintSucceeded(widget);
    } catch (...) {
        // Without room to remember the widget, it is not painted once more.
    }
}

bool painting() { return g_current != nullptr; }

void paint_failed()
{
    if (g_current)
        g_current->failed_ = true;
}

}  // namespace failed_paints
