#pragma once

#include "timenav/now_clock.h"

#include <QIcon>
#include <QWidget>
#include <QtGlobal>

class PeriodSelector;
struct BarStep;
enum class BarSignal;
class QPushButton;
class TimeRail;

// The time bar below the tag table: play/pause button, time rail and period selector. It owns
// the switch between the live display and a fixed history window: each event becomes writes to
// table_data_global.timeInfo followed by at most one payload-free signal, emitted only after
// every write, because the display-data timer reads the time info inside the emission.
class SpanControl : public QWidget {
    Q_OBJECT

public:
    explicit SpanControl(NowClock clock = system_now_us);

    QPushButton* play_button() const { return play_button_; }
    bool is_playing() const { return is_playing_; }
    TimeRail* slider() const { return slider_; }
    PeriodSelector* periodSelector() const { return periodSelector_; }
    const QIcon& play_icon() const { return play_icon_; }
    const QIcon& pause_icon() const { return pause_icon_; }

signals:
    // The live window must be read again and the periodic refresh restarted.
    void time_ctrl_change_signal();
    // The live display has been paused.
    void set_history_mode_signal();
    // The history window must be read again.
    void read_history_data_signal();

public slots:
    // A zoom at the plot cursor: 1 one period shorter, -1 one longer, 0 the current length again.
    void cursor_zoom_in(int direction, qint64 cursor_time);
    void on_slider_value_changed(qint64 endtime);
    void on_play_button_clicked();
    void on_custom_range(qint64 start_ts, qint64 end_ts);
    void duration_changed(qint64 duration_seconds, int fresh_rate);

private:
    void initUI(const NowClock& clock);
    void show_state(const BarStep& step);
    void announce(BarSignal signal);

    QIcon play_icon_;
    QIcon pause_icon_;
    QPushButton* play_button_ = nullptr;
    bool is_playing_ = true;
    TimeRail* slider_ = nullptr;
    PeriodSelector* periodSelector_ = nullptr;
};
