#pragma once

#include "timenav/now_clock.h"
#include "timenav/rail_model.h"

#include <QSlider>
#include <QtGlobal>

// The time bar's slider. Its handle rests at the centre, which stands for the reference time;
// letting it go at or left of the current time picks a window end there, right of it returns
// to the live display. The current time comes from the local clock, never the server.
class TimeRail : public QSlider {
    Q_OBJECT

public:
    explicit TimeRail(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr,
                      NowClock clock = system_now_us);

    // The reference time (shown at the centre) in epoch microseconds.
    qint64 current_window_end_time() const { return model_.reference_us(); }
    // The position of the current time, where the groove turns from past to future.
    double splitValue() const { return model_.split_value(); }

    double time2slider() const { return model_.time2slider(); }
    // In epoch microseconds.
    qint64 slider2time(int new_slider_value) const { return model_.slider2time(new_slider_value); }

    // Back to the current time; announces the live display every time.
    void setValueToNow();
    // The reference becomes this instant; announces nothing.
    void moveTimeValue(qint64 timestamp);

signals:
    // RailModel::BACK_TO_NOW (-1) for the live display, else the new window end in epoch seconds.
    void changed_endtime_signal(qint64 endtime);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void recentre();

    RailModel model_;
};
