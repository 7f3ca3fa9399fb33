#pragma once

// Paint events whose paint failed. A paint that fails ends with part of its widget drawn or
// none of it, and nothing else asks for another: the widget would stay so until something
// changes it. So a widget whose paint failed is painted once more, from the event loop. That
// second paint failing as well asks for no third: an error that recurs on every paint must not
// keep the window repainting, and reporting, in a loop.

#include <QObject>
#include <QPointer>

namespace failed_paints {

// Held while a paint event is delivered to `receiver`.
class PaintDelivery {
public:
    explicit PaintDelivery(QObject* receiver);
    ~PaintDelivery();
    PaintDelivery(const PaintDelivery&) = delete;
    PaintDelivery& operator=(const PaintDelivery&) = delete;

private:
    QPointer<QObject> receiver_;
    bool failed_ = false;
    PaintDelivery* outer_;

    friend void paint_failed();
    friend bool painting();
};

// True while a paint event is being delivered on the GUI thread.
bool painting();

// The paint being delivered has failed (an error was reported while it ran).
void paint_failed();

}  // namespace failed_paints
