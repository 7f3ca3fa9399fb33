/*
 * Implements the rail as a QSlider whose position encodes a choice only between press and release.
 * It is reset to the centre after every release and every move of the reference. The RailModel
 * holds the reference time: a release hands the final value to release_at and emits what it
 * returns, while setValueToNow and moveTimeValue update the model directly. Painting asks
 * rail_geometry for the groove, handle and tick boxes.
 */
#include "timenav/time_rail.h"

#include "shims/slot_guard.h"
#include "timenav/rail_geometry.h"
#include "timenav/timenav_constants.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

TimeRail::TimeRail(Qt::Orientation orientation, QWidget* parent, NowClock clock)
    : QSlider(orientation, parent), model_(std::move(clock))
{
    setMinimum(RAIL_MINIMUM);
    setMaximum(RAIL_MAXIMUM);
    setValue(RAIL_CENTRE);
    setMinimumHeight(60);
}

void TimeRail::setValueToNow()
{
    model_.set_to_now();
    // The model is updated before the emission, so listeners already see the current time as the
    // reference.
    emit changed_endtime_signal(RailModel::BACK_TO_NOW);
    recentre();
}

void TimeRail::moveTimeValue(qint64 timestamp)
{
    model_.move_to(timestamp);
    recentre();
}

void TimeRail::recentre()
{
    setValue(RAIL_CENTRE);
    update();
}

void TimeRail::mousePressEvent(QMouseEvent* event)
{
    slot_guard::run_guarded([&] {
        if (event->button() != Qt::LeftButton) {
            event->accept();
            return;
        }
        // The handle jumps to the pressed point at once, so a click picks that point and a drag
        // starts from it.
        if (width() > 0) {
            const int span = maximum() - minimum();
            setValue(
                static_cast<int>(minimum() + static_cast<double>(span * event->x()) / width()));
        }
        QSlider::mousePressEvent(event);
    });
}

void TimeRail::mouseReleaseEvent(QMouseEvent* event)
{
    slot_guard::run_guarded([&] {
        QSlider::mouseReleaseEvent(event);
        // The base release runs first, then value() is read once the drag has ended.
        const qint64 announced = model_.release_at(value());
        emit changed_endtime_signal(announced);
        recentre();
    });
}

void TimeRail::paintEvent(QPaintEvent*)
{
    slot_guard::run_guarded([&] {
        const RailGeometry g = rail_geometry(rect(), splitValue(), value(), maximum());
        const QColor past(QString::fromLatin1(RAIL_PAST_COLOR));
        const QColor future(QString::fromLatin1(RAIL_FUTURE_COLOR));

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(g.past, past);
        painter.fillRect(g.future, future);
        painter.fillRect(g.handle, past);
        for (std::size_t i = 0; i < g.ticks.size(); ++i) {
            const RailTick& tick = g.ticks[i];
            const QString label = QString::fromLatin1(RAIL_ANCHORS[i].label);
            painter.drawLine(tick.x, tick.top, tick.x, tick.bottom);
            const QRect box = painter.boundingRect(tick.label_box, Qt::AlignBottom, label);
            painter.drawText(box, Qt::AlignBottom, label);
        }
    });
}
