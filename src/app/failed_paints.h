#pragma once

// Paint events whose paint failed. A paint that fails ends with part of its widget drawn or
// none of it, and nothing else asks for another: the widget would stay so until something
// changes it. So a widget whose paint failed is painted again from the event loop: at once, and
// while its paints keep failing, again after ever longer waits (up to a few seconds), until one
// succeeds. An error that recurs on every paint then costs a report now and then, not a loop,
// and the widget is whole again soon after the error has stopped.

#include <QObject>
#include <QPointer>

namespace failed_paints {

// The wait before each further paint, in milliseconds, once `failedPaints` paints in a row
// have failed (1 or more).
int retry_delay_ms(int failedPaints);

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
