// The time bar: every event in each state, with the time info, the button and the signals it
// leaves; at every emission all of the event's writes must already be in place, because the
// display-data timer reads the time info inside the emission. Offscreen, fake clock, Berlin.
#include "emission_spy.h"
#include "fake_clock.h"
#include "shared/shared_state.h"
#include "shims/ui_seam.h"
#include "timenav/custom_range_dialog.h"
#include "timenav/period_selector.h"
#include "timenav/span_control.h"
#include "timenav/time_rail.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The 0.3 s fraction lets the tests tell a reference taken from the clock (NOW_US and its offsets)
// from one built out of whole seconds (PAST * US, CURSOR * US).
const qint64 NOW_US = utc_us(2024, 6, 15, 10) + 300'000;  // 12:00:00.3 CEST
const qint64 NOW_SEC = NOW_US / US;
const qint64 PAST = NOW_SEC - 7200;
const qint64 CURSOR = NOW_SEC - 5000;
// Marks an expected field that must keep the value observed before the event; no expectation in
// the table uses qint64's minimum as a real value.
constexpr qint64 UNCHANGED = std::numeric_limits<qint64>::min();

// What a receiver of the bar's signals can see.
struct Observed {
    std::string signal;
    int running_mode;
    std::optional<qint64> endtime;
    qint64 duration_sec;
    int fresh_rate;
    std::optional<qint64> currenttime;
    bool is_playing;
    qint64 icon_key;
    qint64 rail_reference_us;
    QString period_shown;

    // Leaves out signal, so a snapshot taken inside an emission can be compared with the unnamed
    // one taken after the event.
    bool operator==(const Observed& o) const
    {
        return running_mode == o.running_mode && endtime == o.endtime &&
               duration_sec == o.duration_sec && fresh_rate == o.fresh_rate &&
               currenttime == o.currenttime && is_playing == o.is_playing &&
               icon_key == o.icon_key && rail_reference_us == o.rail_reference_us &&
               period_shown == o.period_shown;
    }
};

// Lets gtest print snapshots in failure messages.
std::ostream& operator<<(std::ostream& out, const Observed& o)
{
    return out << o.signal << "{mode " << o.running_mode << ", end "
               << (o.endtime ? std::to_string(*o.endtime) : "none") << ", duration "
               << o.duration_sec << ", rate " << o.fresh_rate << ", playing " << o.is_playing
               << ", rail " << o.rail_reference_us << ", shown " << o.period_shown.toStdString()
               << "}";
}

struct BarFixture {
    FakeClock clock{NOW_US};
    std::unique_ptr<SpanControl> bar;
    std::vector<Observed> seen;

    // Shared state is reset before the bar is built, so values from an earlier test can't leak
    // into its defaults. The bar also gets a fixed size before any mouse input.
    BarFixture()
    {
        reset_shared_state_for_tests();
        bar = std::make_unique<SpanControl>(clock.fn());
        bar->resize(1000, 60);
        record(&SpanControl::time_ctrl_change_signal, "time_ctrl_change");
        record(&SpanControl::set_history_mode_signal, "set_history_mode");
        record(&SpanControl::read_history_data_signal, "read_history_data");
    }

    // Each connection takes its snapshot inside the emission, so a write made after the emit shows
    // up as a mismatch against the final snapshot.
    void record(void (SpanControl::*signal)(), const char* name)
    {
        QObject::connect(bar.get(), signal, [this, name] { seen.push_back(observe(name)); });
    }

    Observed observe(const char* name = "") const
    {
        const TimeInfo& info = table_data_global.timeInfo;
        return {name,
                info.running_mode,
                info.endtime,
                info.duration_sec,
                info.fresh_rate,
                info.currenttime,
                bar->is_playing(),
                bar->play_button()->icon().cacheKey(),
                bar->slider()->current_window_end_time(),
                bar->periodSelector()->combo()->currentText()};
    }

    std::vector<std::string> signals_seen() const
    {
        std::vector<std::string> names;
        for (const Observed& o : seen)
            names.push_back(o.signal);
        return names;
    }

    // Selects a period by its shown name. QComboBox ignores a name it doesn't list, so a misspelt
    // period leaves the selection as it was.
    void choose(const char* period) { bar->periodSelector()->combo()->setCurrentText(period); }
    // Clicks every quick button whose label matches. With no match nothing is clicked, and the
    // case sees no signals.
    void quick(const char* period)
    {
        for (QPushButton* button : bar->periodSelector()->common_buttons())
            if (button->text() == QLatin1String(period))
                button->click();
    }
    // Emits the rail's and the selector's signals directly, skipping mouse and dialog, so a case
    // controls the exact value delivered. As the table shows, −1 means back to live.
    void rail_announces(qint64 endtime) { emit bar->slider()->changed_endtime_signal(endtime); }
    void custom_range(qint64 start, qint64 end)
    {
        emit bar->periodSelector()->custom_range_signal(start, end);
    }
};

enum class Start { LIVE, PAUSED, PAUSED_1H, LIVE_5MIN, PAUSED_365D, PAUSED_ODD_RANGE };

// Paused starts come from clicking play while live, which the table shows sets mode 2; any period
// or range is then set while paused. PAUSED_ODD_RANGE gives a 1000 s window that matches no
// preset, so the combo keeps showing 30min.
void bring_to(BarFixture& f, Start start)
{
    if (start == Start::LIVE_5MIN)
        f.choose("5min");
    if (start == Start::LIVE || start == Start::LIVE_5MIN)
        return;
    f.bar->play_button()->click();
    if (start == Start::PAUSED_1H)
        f.choose("1h");
    if (start == Start::PAUSED_365D)
        f.choose("365d");
    if (start == Start::PAUSED_ODD_RANGE)
        f.custom_range(PAST - 1000, PAST);
}

}  // namespace

TEST(SpanControl, NewBarAnnouncesNothingAndLeavesTheTimeInfoAlone)
{
    reset_shared_state_for_tests();
    const TimeInfo before = table_data_global.timeInfo;
    std::vector<std::string> bar_signals;
    FakeClock clock{NOW_US};
    std::unique_ptr<SpanControl> bar;
    {
        // The spy sees every emission but keeps only those whose sender's class is exactly
        // SpanControl. Leaving the scope ends the spying before the checks, so only construction
        // is covered.
        EmissionSpy spy([&](QObject* caller, const QMetaMethod& signal, void**) {
            if (caller->metaObject() == &SpanControl::staticMetaObject)
                bar_signals.push_back(signal.name().toStdString());
        });
        bar = std::make_unique<SpanControl>(clock.fn());
    }
    EXPECT_TRUE(bar_signals.empty());
    const TimeInfo& info = table_data_global.timeInfo;
    // The new bar is expected to set mode 1, a 300 s duration and rate 1 while the combo shows
    // 30min, and to keep whatever endtime was already there.
    EXPECT_EQ(info.running_mode, 1);
    EXPECT_EQ(info.duration_sec, 300);
    EXPECT_EQ(info.fresh_rate, 1);
    EXPECT_EQ(info.endtime, before.endtime);
    EXPECT_EQ(bar->periodSelector()->combo()->currentText(), "30min");
    EXPECT_TRUE(bar->is_playing());
    EXPECT_EQ(bar->play_button()->icon().cacheKey(), bar->play_icon().cacheKey());
    EXPECT_EQ(bar->slider()->current_window_end_time(), NOW_US);
}

TEST(SpanControl, IconsComeFromThePicturesBesideTheProgram)
{
    BarFixture f;
    // Both icons must load, render at the 45×45 button size and differ, since the transition table
    // tells play from pause by cache key alone.
    for (const QIcon* icon : {&f.bar->play_icon(), &f.bar->pause_icon()}) {
        EXPECT_FALSE(icon->isNull());
        EXPECT_FALSE(icon->pixmap(45, 45).isNull());
    }
    EXPECT_NE(f.bar->play_icon().cacheKey(), f.bar->pause_icon().cacheKey());
    EXPECT_EQ(f.bar->play_button()->iconSize(), QSize(45, 45));
    EXPECT_TRUE(f.bar->play_button()->text().isEmpty());
}

TEST(SpanControl, TransitionTable)
{
    using Names = std::vector<std::string>;
    // Expected signal sequences. Quick buttons emit their signal twice, and both emissions must
    // already see the final state.
    const Names ctrl{"time_ctrl_change"};
    const Names history{"set_history_mode"};
    const Names read{"read_history_data"};
    const Names ctrl_twice{"time_ctrl_change", "time_ctrl_change"};
    const Names read_twice{"read_history_data", "read_history_data"};
    struct Case {
        const char* name;
        Start start;
        std::function<void(BarFixture&)> event;
        Names emitted;
        int mode;
        qint64 endtime;   // UNCHANGED, or the value
        qint64 duration;  // UNCHANGED, or the value
        int fresh_rate;   // -1: unchanged
        const char* shown;
        qint64 rail_reference_us;  // UNCHANGED, or the value
    } cases[] = {
        {"play while live", Start::LIVE, [](BarFixture& f) { f.bar->play_button()->click(); },
         history, 2, UNCHANGED, UNCHANGED, -1, "30min", UNCHANGED},
        {"play while paused", Start::PAUSED,
         [](BarFixture& f) {
             // The clock moves on while paused, so the rail reference set on play is the new now,
             // NOW_US + 9 s, not the time the bar was built.
             f.clock.now_us += 9 * US;
             f.bar->play_button()->click();
         },
         ctrl, 1, -1, UNCHANGED, -1, "30min", NOW_US + 9 * US},
        {"rail end while live", Start::LIVE, [](BarFixture& f) { f.rail_announces(PAST); }, read, 2,
         PAST, UNCHANGED, -1, "30min", UNCHANGED},
        {"rail end while paused", Start::PAUSED, [](BarFixture& f) { f.rail_announces(PAST); },
         read, 2, PAST, UNCHANGED, -1, "30min", UNCHANGED},
        {"rail back to now while paused", Start::PAUSED,
         [](BarFixture& f) { f.rail_announces(-1); }, ctrl, 1, -1, UNCHANGED, -1, "30min",
         UNCHANGED},
        {"rail back to now while live", Start::LIVE, [](BarFixture& f) { f.rail_announces(-1); },
         ctrl, 1, -1, UNCHANGED, -1, "30min", UNCHANGED},
        {"period while live", Start::LIVE, [](BarFixture& f) { f.choose("12h"); }, ctrl, 1,
         UNCHANGED, 43200, 15, "12h", UNCHANGED},
        {"period while paused", Start::PAUSED, [](BarFixture& f) { f.choose("12h"); }, read, 2,
         UNCHANGED, 43200, 15, "12h", UNCHANGED},
        {"quick button while live", Start::LIVE, [](BarFixture& f) { f.quick("2h"); }, ctrl_twice,
         1, UNCHANGED, 7200, 5, "2h", UNCHANGED},
        {"quick button while paused", Start::PAUSED, [](BarFixture& f) { f.quick("2h"); },
         read_twice, 2, UNCHANGED, 7200, 5, "2h", UNCHANGED},
        {"custom range of two days while live", Start::LIVE,
         [](BarFixture& f) { f.custom_range(PAST - 2 * 86400, PAST); }, read, 2, PAST, 172800, 20,
         "30min", PAST * US},
        {"custom range while paused", Start::PAUSED,
         [](BarFixture& f) { f.custom_range(PAST - 600, PAST); }, read, 2, PAST, 600, 1, "30min",
         PAST * US},
        {"custom range with its ends equal", Start::LIVE,
         [](BarFixture& f) { f.custom_range(PAST, PAST); }, read, 2, PAST, 1, 1, "30min",
         PAST * US},
        {"zoom in while live", Start::LIVE, [](BarFixture& f) { f.bar->cursor_zoom_in(1, CURSOR); },
         read, 2, CURSOR, 900, 1, "15min", CURSOR * US},
        {"zoom out while paused at 1h", Start::PAUSED_1H,
         [](BarFixture& f) { f.bar->cursor_zoom_in(-1, CURSOR); }, read, 2, CURSOR, 7200, 5, "2h",
         CURSOR * US},
        {"zoom 0 while live: the 300 s default is a preset", Start::LIVE,
         [](BarFixture& f) { f.bar->cursor_zoom_in(0, CURSOR); }, read, 2, CURSOR, 300, 1, "5min",
         CURSOR * US},
        {"zoom 0 while paused at 1h", Start::PAUSED_1H,
         [](BarFixture& f) { f.bar->cursor_zoom_in(0, CURSOR); }, read, 2, CURSOR, 3600, 1, "1h",
         CURSOR * US},
        // A zoom that changes no period still has the window at the cursor read.
        {"zoom in at 5min while live", Start::LIVE_5MIN,
         [](BarFixture& f) { f.bar->cursor_zoom_in(1, CURSOR); }, read, 2, CURSOR, UNCHANGED, -1,
         "5min", CURSOR * US},
        {"zoom out at 365d while paused", Start::PAUSED_365D,
         [](BarFixture& f) { f.bar->cursor_zoom_in(-1, CURSOR); }, read, 2, CURSOR, UNCHANGED, -1,
         "365d", CURSOR * US},
        {"zoom 0 after a range of no preset length", Start::PAUSED_ODD_RANGE,
         [](BarFixture& f) { f.bar->cursor_zoom_in(0, CURSOR); }, read, 2, CURSOR, UNCHANGED, -1,
         "30min", CURSOR * US},
        {"zoom in an unknown direction while live", Start::LIVE,
         [](BarFixture& f) { f.bar->cursor_zoom_in(7, CURSOR); }, read, 2, CURSOR, UNCHANGED, -1,
         "30min", CURSOR * US},
    };
    // Each case gets a fresh bar. The before snapshot is taken once the start state is reached and
    // seen is cleared, so only the event's own emissions count. Worked rows: 12h gives 43200 s at
    // rate 15, 2h gives 7200 s at rate 5, a two-day range gives 172800 s at rate 20, and equal
    // range ends give a 1 s duration rather than 0.
    for (const Case& c : cases) {
        BarFixture f;
        bring_to(f, c.start);
        const Observed before = f.observe();
        f.seen.clear();

        c.event(f);

        const Observed after = f.observe();
        EXPECT_EQ(f.signals_seen(), c.emitted) << c.name;
        // Every snapshot taken during an emission must equal the one taken after the event, which
        // holds only if all writes precede the first emit.
        for (const Observed& at_emission : f.seen)
            EXPECT_EQ(at_emission, after) << c.name << ": emitted before all writes";
        EXPECT_EQ(after.running_mode, c.mode) << c.name;
        EXPECT_EQ(after.endtime, c.endtime == UNCHANGED ? before.endtime : c.endtime) << c.name;
        EXPECT_EQ(after.duration_sec, c.duration == UNCHANGED ? before.duration_sec : c.duration)
            << c.name;
        EXPECT_EQ(after.fresh_rate, c.fresh_rate < 0 ? before.fresh_rate : c.fresh_rate) << c.name;
        // No event in the table may touch currenttime.
        EXPECT_EQ(after.currenttime, before.currenttime) << c.name;
        EXPECT_EQ(after.period_shown, c.shown) << c.name;
        EXPECT_EQ(after.rail_reference_us,
                  c.rail_reference_us == UNCHANGED ? before.rail_reference_us : c.rail_reference_us)
            << c.name;
        // Mode 1 is the playing state and shows the play icon; any other mode shows the pause
        // icon.
        EXPECT_EQ(after.is_playing, c.mode == 1) << c.name;
        const QIcon& icon = c.mode == 1 ? f.bar->play_icon() : f.bar->pause_icon();
        EXPECT_EQ(after.icon_key, icon.cacheKey()) << c.name;
    }
}

TEST(SpanControl, PlayWhilePausedReturnsToTheLiveDisplayThroughTheRail)
{
    BarFixture f;
    bring_to(f, Start::PAUSED);
    // Moving the rail to PAST first means the reference checked after play can only match if play
    // really set it to the clock's new reading.
    f.bar->slider()->moveTimeValue(PAST);
    f.clock.now_us += 9 * US;
    f.seen.clear();
    f.bar->play_button()->click();
    // Exactly one emission is expected, and at that moment the rail must already sit at the new
    // now with now centred at 500.
    ASSERT_EQ(f.seen.size(), 1u);
    EXPECT_EQ(f.seen[0].rail_reference_us, NOW_US + 9 * US);
    EXPECT_EQ(f.bar->slider()->splitValue(), 500);
}

TEST(SpanControl, RailReleasesReachTheBar)
{
    BarFixture f;
    TimeRail* rail = f.bar->slider();
    const int y = rail->height() / 2;

    // A click near the left edge picks a past time. The bar then reads history, and its endtime
    // equals the rail's new reference in whole seconds.
    QTest::mouseClick(rail, Qt::LeftButton, {}, QPoint(rail->width() / 10, y));
    const qint64 picked = rail->current_window_end_time() / US;
    EXPECT_LT(picked, NOW_SEC);
    EXPECT_EQ(f.signals_seen(), (std::vector<std::string>{"read_history_data"}));
    EXPECT_EQ(table_data_global.timeInfo.running_mode, 2);
    EXPECT_EQ(table_data_global.timeInfo.endtime, picked);
    EXPECT_FALSE(f.bar->is_playing());

    // A click on the rightmost pixel lands beyond now, so the release returns to live: mode 1,
    // endtime −1, playing.
    QTest::mouseClick(rail, Qt::LeftButton, {}, QPoint(rail->width() - 1, y));
    EXPECT_EQ(f.seen.back().signal, "time_ctrl_change");
    EXPECT_EQ(table_data_global.timeInfo.running_mode, 1);
    EXPECT_EQ(table_data_global.timeInfo.endtime, -1);
    EXPECT_TRUE(f.bar->is_playing());
}

TEST(SpanControl, CustomRangeThroughTheDialog)
{
    BarFixture f;
    ui_seam::Script script;
    // The scripted answer stands in for a user: it fills the start and end edits found by their
    // object names, presses OK and returns the dialog's result.
    script.answerDialog([](QDialog& dialog) {
        dialog.findChild<QDateTimeEdit*>(CUSTOM_RANGE_START_EDIT)
            ->setDateTime(QDateTime::fromSecsSinceEpoch(PAST - 2 * 86400));
        dialog.findChild<QDateTimeEdit*>(CUSTOM_RANGE_END_EDIT)
            ->setDateTime(QDateTime::fromSecsSinceEpoch(PAST));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
    // The dialog's two-day range should reach the same state as the table's custom_range row:
    // 172800 s at rate 20, with the rail reference at PAST.
    f.bar->periodSelector()->custom_range_btn()->click();
    EXPECT_EQ(f.signals_seen(), (std::vector<std::string>{"read_history_data"}));
    EXPECT_EQ(table_data_global.timeInfo.endtime, PAST);
    EXPECT_EQ(table_data_global.timeInfo.duration_sec, 2 * 86400);
    EXPECT_EQ(table_data_global.timeInfo.fresh_rate, 20);
    EXPECT_EQ(f.bar->slider()->current_window_end_time(), PAST * US);
}
