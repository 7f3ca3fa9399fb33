/*
 * Lets the user pick the displayed window length in three ways and turns each pick into
 * duration_changed_signal with its refresh period, or into custom_range_signal for a custom range.
 * The combo is the hub: quick buttons, set_duration and cursor_zoom_in all go through its text,
 * and combo_changed, connected to that text, emits the signal and then re-syncs the quick-button
 * checks. A quick button also emits by itself, so clicking one whose label differs from the combo
 * gives two announcements.
 */
#include "timenav/period_selector.h"

#include "shared/shared_state.h"
#include "shims/slot_guard.h"
#include "shims/ui_seam.h"
#include "support/text_format.h"
#include "timenav/custom_range_dialog.h"
#include "timenav/period_table.h"
#include "timenav/timenav_constants.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include <utility>

PeriodSelector::PeriodSelector(NowClock clock) : clock_(std::move(clock)) { initUI(); }

// Needs no widget state; it forwards to the preset table's rule.
int PeriodSelector::get_fresh_rate(qint64 duration_seconds)
{
    return periods::get_fresh_rate(duration_seconds);
}

void PeriodSelector::initUI()
{
    auto* layout = new QHBoxLayout;
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);

    custom_range_btn_ = new QPushButton(QStringLiteral("Custom"));
    custom_range_btn_->setToolTip(QStringLiteral("Custom Time Range"));
    custom_range_btn_->setMinimumWidth(64);
    slot_guard::connect(custom_range_btn_, &QPushButton::clicked, this,
                        &PeriodSelector::open_custom_range_dialog);
    layout->addWidget(custom_range_btn_);

    combo_ = new QComboBox;
    combo_->setMinimumWidth(80);
    for (const PeriodPreset& preset : PERIOD_PRESETS)
        combo_->addItem(QString::fromLatin1(preset.label));
    // Connected only now, so the first item becoming current announces nothing.
    slot_guard::connect(combo_, &QComboBox::currentTextChanged, this,
                        &PeriodSelector::combo_changed);
    layout->addWidget(combo_);

    auto* strip = new QWidget;
    auto* strip_layout = new QHBoxLayout(strip);
    strip_layout->setSpacing(2);
    // A button's label doubles as the key looked up in the presets. The lambda passes the button
    // itself, so the handler knows which one was hit.
    for (const char* key : QUICK_PERIOD_LABELS) {
        const QString label = QString::fromLatin1(key);
        auto* button = new QPushButton(label);
        button->setMinimumWidth(50);
        button->setCheckable(true);
        slot_guard::connect(button, &QPushButton::clicked, this,
                            [this, button] { buttonClicked(button); });
        common_keys_.append(label);
        common_buttons_.push_back(button);
        strip_layout->addWidget(button);
    }
    layout->addWidget(strip);

    // Runs only after the combo and the buttons exist. The first preset became current without a
    // signal, so set_duration either changes the text or calls combo_changed directly; either way
    // the initial period is announced and its button checked.
    set_duration(INITIAL_PERIOD_SEC);
}

// A label with no quick button leaves every button unchecked.
void PeriodSelector::check_quick_button(const QString& label)
{
    for (QPushButton* button : common_buttons_)
        button->setChecked(button->text() == label);
}

// Text that is not a preset label is ignored. Otherwise the period is emitted first and the
// buttons are synced after.
void PeriodSelector::combo_changed(const QString& text)
{
    const auto seconds = periods::seconds_of_label(text);
    if (!seconds)
        return;
    emit duration_changed_signal(*seconds, get_fresh_rate(*seconds));
    check_quick_button(text);
}

// Only the clicked button ends up checked, even when its label is not a preset; in that case
// nothing is announced.
void PeriodSelector::buttonClicked(QPushButton* clicked)
{
    for (QPushButton* button : common_buttons_)
        button->setChecked(button == clicked);
    const QString label = clicked->text();
    const auto seconds = periods::seconds_of_label(label);
    if (!seconds)
        return;
    // A changed combo announces the period itself first; the button announces it again.
    combo_->setCurrentText(label);
    emit duration_changed_signal(*seconds, get_fresh_rate(*seconds));
}

// The step is applied by changing the combo text, and combo_changed then does the announcing.
// False when the current text is not a preset or the step would pass an end.
bool PeriodSelector::cursor_zoom_in(int direction)
{
    const auto index = periods::index_of_label(combo_->currentText());
    if (!index)
        return false;
    const auto target = periods::zoom_target(*index, direction);
    if (!target)
        return false;
    combo_->setCurrentText(periods::label_at(*target));
    return true;
}

bool PeriodSelector::set_duration(qint64 duration_seconds)
{
    const auto index = periods::index_of_seconds(duration_seconds);
    if (!index)
        return false;
    const QString label = periods::label_at(*index);
    // setCurrentText signals only when the text changes, so an unchanged label calls combo_changed
    // by hand to keep the promise of always announcing.
    if (combo_->currentText() != label)
        combo_->setCurrentText(label);
    else
        combo_changed(label);
    return true;
}

void PeriodSelector::open_custom_range_dialog()
{
    // The clock's microseconds become seconds, and the dialog is preset to the duration held in
    // the shared record.
    const qint64 now_sec = textfmt::floorDiv(clock_(), 1'000'000);
    const auto range = ask_custom_range(this, now_sec, table_data_global.timeInfo.duration_sec);
    if (!range)
        return;
    // The dialog leaves the order unchecked. An end at or before the start is refused with a
    // warning and nothing is emitted, which keeps the signal's start_ts < end_ts.
    if (range->end_ts <= range->start_ts) {
        ui_seam::warning(this, QStringLiteral("Error"),
                         QStringLiteral("End time must be later than start time"));
        return;
    }
    emit custom_range_signal(range->start_ts, range->end_ts);
}
