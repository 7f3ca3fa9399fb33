/*
 * Drives the time bar: a play button, a TimeRail and a PeriodSelector in one row, each of whose
 * events goes to a transition function over the shared time info. Every handler keeps one order.
 * The transition writes the time info and returns a BarStep, show_state updates the button, the
 * rail is moved silently where needed, and announce emits the step's signal last.
 */
#include "timenav/span_control.h"

#include "shared/shared_state.h"
#include "shims/slot_guard.h"
#include "support/program_icon.h"
#include "timenav/period_selector.h"
#include "timenav/time_bar_rules.h"
#include "timenav/time_rail.h"
#include "timenav/timenav_constants.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Every handler reads and writes this one shared record, so the bar and the listeners to its
// signals see the same mode, end and duration.
TimeInfo& time_info() { return table_data_global.timeInfo; }

}  // namespace

SpanControl::SpanControl(NowClock clock)
    : play_icon_(programIcon(QString::fromLatin1(PLAY_ICON_FILE))),
      pause_icon_(programIcon(QString::fromLatin1(PAUSE_ICON_FILE)))
{
    // Must come first: the connections below take the widget pointers that initUI creates, which
    // are null before it.
    initUI(clock);
    // Connected after the selector has announced its initial period, which therefore reaches
    // nobody: a bar of its own leaves the time info alone until the first real change (the
    // viewer tab, which wires the bar to the rest, starts the time info at the shown period).
    slot_guard::connect(periodSelector_, &PeriodSelector::duration_changed_signal, this,
                        &SpanControl::duration_changed);
    slot_guard::connect(periodSelector_, &PeriodSelector::custom_range_signal, this,
                        &SpanControl::on_custom_range);
    slot_guard::connect(play_button_, &QPushButton::clicked, this,
                        &SpanControl::on_play_button_clicked);
    slot_guard::connect(slider_, &TimeRail::changed_endtime_signal, this,
                        &SpanControl::on_slider_value_changed);
}

void SpanControl::initUI(const NowClock& clock)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    play_button_ = new QPushButton;
    is_playing_ = true;
    play_button_->setIcon(play_icon_);
    play_button_->setIconSize(QSize(45, 45));
    play_button_->setFixedSize(50, 50);
    play_button_->setFlat(true);
    play_button_->setStyleSheet(
        QStringLiteral("QPushButton {background: transparent; border: none;} "
                       "QPushButton:pressed {background: rgba(0,0,0,30); border-radius:4px;}"));
    layout->addWidget(play_button_, 0, Qt::AlignVCenter);

    // The rail and the selector get the same clock, so both measure from one notion of now.
    slider_ = new TimeRail(Qt::Horizontal, nullptr, clock);
    slider_->setMinimumHeight(40);
    slider_->setMinimumWidth(300);
    slider_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(slider_, 5);

    periodSelector_ = new PeriodSelector(clock);
    periodSelector_->setMinimumWidth(300);
    periodSelector_->setMaximumWidth(400);
    periodSelector_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(periodSelector_, 0, Qt::AlignVCenter);

    // Installing the layout reparents the three widgets to this bar, which then owns them.
    setLayout(layout);
}

void SpanControl::show_state(const BarStep& step)
{
    // A step without a playing value leaves both the flag and the icon as they are.
    if (!step.playing)
        return;
    is_playing_ = *step.playing;
    play_button_->setIcon(is_playing_ ? play_icon_ : pause_icon_);
}

void SpanControl::announce(BarSignal signal)
{
    switch (signal) {
    case BarSignal::TimeCtrlChange:
        emit time_ctrl_change_signal();
        break;
    case BarSignal::SetHistoryMode:
        emit set_history_mode_signal();
        break;
    case BarSignal::ReadHistoryData:
        emit read_history_data_signal();
        break;
    case BarSignal::None:
        break;
    }
}

void SpanControl::on_play_button_clicked()
{
    if (is_playing_) {
        const BarStep step = pause_live(time_info());
        show_state(step);
        announce(step.signal);
        return;
    }
    // The rail announces the return to now, which on_slider_value_changed carries out.
    slider_->setValueToNow();
}

// Example: endtime -1 arriving in history mode gives running mode, playing true and
// TimeCtrlChange, while a non-negative end arriving live pauses the bar and asks for history data.
void SpanControl::on_slider_value_changed(qint64 endtime)
{
    const BarStep step = rail_end_chosen(time_info(), endtime);
    show_state(step);
    announce(step.signal);
}

void SpanControl::duration_changed(qint64 duration_seconds, int fresh_rate)
{
    // No playing value comes back here, so the button keeps its state and only the window is read
    // again in the current mode.
    announce(period_chosen(time_info(), duration_seconds, fresh_rate).signal);
}

void SpanControl::on_custom_range(qint64 start_ts, qint64 end_ts)
{
    const BarStep step = custom_range_chosen(time_info(), start_ts, end_ts);
    show_state(step);
    // The rail follows the range's end once the time info is written. Moving it announces nothing,
    // so on_slider_value_changed gets no second event.
    slider_->moveTimeValue(end_ts);
    announce(step.signal);
}

void SpanControl::cursor_zoom_in(int direction, qint64 cursor_time)
{
    // A live display is paused at the cursor time before any period step, and the rail then shows
    // that time without announcing it.
    show_state(zoom_at(time_info(), cursor_time));
    slider_->moveTimeValue(cursor_time);
    bool period_announced = false;
    // 1 and -1 step the selector's period, 0 reapplies the current duration, and any other value
    // leaves the period alone. Each branch reports whether a period was announced.
    if (direction == 1 || direction == -1)
        period_announced = periodSelector_->cursor_zoom_in(direction);
    else if (direction == 0)
        period_announced = periodSelector_->set_duration(time_info().duration_sec);
    // An announced period has already had the window read, through duration_changed.
    if (!period_announced)
        announce(zoom_without_period(time_info()).signal);
}
