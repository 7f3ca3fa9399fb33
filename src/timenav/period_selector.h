#pragma once

#include "timenav/now_clock.h"

#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include <vector>

class QComboBox;
class QPushButton;

// Chooses the length of the displayed window: a "Custom" range, one of eighteen presets in a
// combo box, or one of five quick buttons. It keeps no time state and writes no shared record.
// Invariant: the combo shows a preset, and exactly the quick button of that preset is checked.
class PeriodSelector : public QWidget {
    Q_OBJECT

public:
    // Announces the initial "30min" while it is being built, before anyone can listen.
    explicit PeriodSelector(NowClock clock = system_now_us);

    static int get_fresh_rate(qint64 duration_seconds);

    // Shows the preset of exactly this length and announces it, also when it is shown already.
    // A length that no preset has changes nothing. Returns whether a period was announced.
    bool set_duration(qint64 duration_seconds);
    // One preset shorter (1) or longer (-1); nothing past either end or for another direction.
    // Returns whether a period was announced.
    bool cursor_zoom_in(int direction = 1);

    QComboBox* combo() const { return combo_; }
    QPushButton* custom_range_btn() const { return custom_range_btn_; }
    const QStringList& common_keys() const { return common_keys_; }
    const std::vector<QPushButton*>& common_buttons() const { return common_buttons_; }

signals:
    void duration_changed_signal(qint64 duration_seconds, int fresh_rate);
    // start_ts < end_ts, epoch seconds.
    void custom_range_signal(qint64 start_ts, qint64 end_ts);

public slots:
    void open_custom_range_dialog();
    void buttonClicked(QPushButton* clicked);
    void combo_changed(const QString& text);

private:
    void initUI();
    void check_quick_button(const QString& label);

    NowClock clock_;
    QComboBox* combo_ = nullptr;
    QPushButton* custom_range_btn_ = nullptr;
    QStringList common_keys_;
    std::vector<QPushButton*> common_buttons_;
};
