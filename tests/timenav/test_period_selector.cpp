// The period selector: refresh periods, what each action announces, and the custom range
// dialog answered through the test seam. Offscreen, on a fake clock, in Europe/Berlin.
#include "emission_spy.h"
#include "fake_clock.h"
#include "shared/shared_state.h"
#include "shims/ui_seam.h"
#include "timenav/custom_range_dialog.h"
#include "timenav/period_selector.h"
#include "timenav/period_table.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using Announced = std::vector<std::pair<qint64, int>>;

// 10:00 UTC is 12:00 in Berlin summer time; the extra 0.7 s shows that whole seconds are used, as
// NOW_SEC drops the fraction by integer division.
const qint64 NOW_US = utc_us(2024, 6, 15, 10) + 700'000;  // 12:00:00.7 CEST
const qint64 NOW_SEC = NOW_US / US;

// Holds one selector on the fake clock and records its duration and custom range signals. The
// selector announces during its construction, before the connections below exist, so that
// announcement is never recorded.
struct SelectorFixture {
    FakeClock clock{NOW_US};
    PeriodSelector selector{clock.fn()};
    Announced durations;
    std::vector<std::pair<qint64, qint64>> ranges;

    explicit SelectorFixture(const char* shown = "30min")
    {
        // This runs after the members above are built, since members are initialised before the
        // constructor body.
        reset_shared_state_for_tests();
        // The starting preset is set before connecting, so its change is not recorded either.
        selector.combo()->setCurrentText(QString::fromLatin1(shown));
        QObject::connect(&selector, &PeriodSelector::duration_changed_signal,
                         [this](qint64 d, int r) { durations.emplace_back(d, r); });
        QObject::connect(&selector, &PeriodSelector::custom_range_signal,
                         [this](qint64 s, qint64 e) { ranges.emplace_back(s, e); });
    }

    // Gives nullptr for a label that is not a quick button; the cases only pass labels that are.
    QPushButton* quick(const char* label) const
    {
        for (QPushButton* button : selector.common_buttons())
            if (button->text() == QLatin1String(label))
                return button;
        return nullptr;
    }

    // The caption of the one checked quick button, empty when none is, "several" when more are.
    QString checked() const
    {
        QString found;
        for (QPushButton* button : selector.common_buttons())
            if (button->isChecked())
                found = found.isEmpty() ? button->text() : QStringLiteral("several");
        return found;
    }
};

// Null when the dialog has no editor of that object name.
QDateTimeEdit* editor(QDialog& dialog, const char* name)
{
    return dialog.findChild<QDateTimeEdit*>(QString::fromLatin1(name));
}

// Answers the next custom range dialog with these two times, clicking Ok.
void answer_range(ui_seam::Script& script, qint64 start_sec, qint64 end_sec)
{
    // The values are captured by copy because the answer runs later, when the dialog opens.
    script.answerDialog([=](QDialog& dialog) {
        editor(dialog, CUSTOM_RANGE_START_EDIT)
            ->setDateTime(QDateTime::fromSecsSinceEpoch(start_sec));
        editor(dialog, CUSTOM_RANGE_END_EDIT)->setDateTime(QDateTime::fromSecsSinceEpoch(end_sec));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
}

}  // namespace

TEST(PeriodTable, FreshRateBoundaries)
{
    // Rates step at the boundaries: up to 3600 s 1, up to 7200 s 5, up to 28800 s 10, up to 86400
    // s 15 and beyond that 20; zero and negative seconds give 1.
    const std::pair<qint64, int> cases[] = {
        {-5, 1},    {0, 1},      {300, 1},    {3600, 1},   {3601, 5},   {7200, 5},
        {7201, 10}, {28800, 10}, {28801, 15}, {86400, 15}, {86401, 20}, {31536000, 20},
    };
    for (const auto& [seconds, rate] : cases) {
        EXPECT_EQ(periods::get_fresh_rate(seconds), rate) << seconds;
        EXPECT_EQ(PeriodSelector::get_fresh_rate(seconds), rate) << seconds;
    }
}

TEST(PeriodSelector, ConstructionAnnouncesThirtyMinutesBeforeAnyoneCanListen)
{
    Announced during_construction;
    std::unique_ptr<PeriodSelector> selector;
    {
        // The spy is registered for this block only; its destructor unhooks it before the checks
        // below.
        EmissionSpy spy([&](QObject* caller, const QMetaMethod& signal, void** argv) {
            // Matching the exact meta-object keeps out signals from other objects and subclasses.
            // argv[1] and argv[2] point at the signal's two arguments, argv[0] being reserved for
            // a return value.
            if (caller->metaObject() == &PeriodSelector::staticMetaObject &&
                signal.name() == "duration_changed_signal")
                during_construction.emplace_back(*static_cast<qint64*>(argv[1]),
                                                 *static_cast<int*>(argv[2]));
        });
        selector = std::make_unique<PeriodSelector>();
    }
    // Exactly one announcement: 1800 s, the 30min preset, at rate 1.
    EXPECT_EQ(during_construction, (Announced{{1800, 1}}));

    QStringList labels;
    for (int i = 0; i < selector->combo()->count(); ++i)
        labels << selector->combo()->itemText(i);
    // Eighteen presets from 5min to 365d in ascending order; index 7 is 12h, which the next test
    // picks.
    EXPECT_EQ(labels, (QStringList{"5min", "15min", "30min", "1h", "2h", "4h", "8h", "12h", "1d",
                                   "2d", "3d", "7d", "14d", "30d", "60d", "90d", "180d", "365d"}));
    EXPECT_FALSE(selector->combo()->isEditable());
    EXPECT_EQ(selector->combo()->currentText(), "30min");
    // The quick buttons run from longest to shortest, and only the one matching the shown preset
    // is checked.
    EXPECT_EQ(selector->common_keys(), (QStringList{"3d", "1d", "8h", "2h", "30min"}));
    for (QPushButton* button : selector->common_buttons()) {
        EXPECT_TRUE(button->isCheckable());
        EXPECT_EQ(button->isChecked(), button->text() == "30min") << button->text().toStdString();
    }
    EXPECT_EQ(selector->custom_range_btn()->text(), "Custom");
    EXPECT_EQ(selector->custom_range_btn()->toolTip(), "Custom Time Range");
}

TEST(PeriodSelector, WhatEachActionAnnounces)
{
    // 12h is no quick key, so picking it leaves every button unchecked. A quick click on a preset
    // not yet shown announces it twice, on the shown one once. Zoom step 1, also the default,
    // moves to the next shorter preset and -1 to the next longer; nothing happens at either end or
    // with steps 0 or 2. set_duration announces any preset, even the one shown, and nothing for a
    // duration with no preset.
    struct Case {
        const char* name;
        const char* shown_before;
        std::function<void(SelectorFixture&)> action;
        Announced announced;
        const char* shown_after;
        const char* checked_after;
    } cases[] = {
        {"combo pick 12h",
         "30min",
         [](SelectorFixture& f) { f.selector.combo()->setCurrentIndex(7); },
         {{43200, 15}},
         "12h",
         ""},
        {"quick 2h from 30min",
         "30min",
         [](SelectorFixture& f) { f.quick("2h")->click(); },
         {{7200, 5}, {7200, 5}},
         "2h",
         "2h"},
        {"quick 2h again",
         "2h",
         [](SelectorFixture& f) { f.quick("2h")->click(); },
         {{7200, 5}},
         "2h",
         "2h"},
        {"zoom in from 30min",
         "30min",
         [](SelectorFixture& f) { f.selector.cursor_zoom_in(1); },
         {{900, 1}},
         "15min",
         ""},
        {"zoom in by default",
         "30min",
         [](SelectorFixture& f) { f.selector.cursor_zoom_in(); },
         {{900, 1}},
         "15min",
         ""},
        {"zoom out from 1d",
         "1d",
         [](SelectorFixture& f) { f.selector.cursor_zoom_in(-1); },
         {{172800, 20}},
         "2d",
         ""},
        {"zoom out at 365d",
         "365d",
         [](SelectorFixture& f) { f.selector.cursor_zoom_in(-1); },
         {},
         "365d",
         ""},
        {"zoom in at 5min",
         "5min",
         [](SelectorFixture& f) { f.selector.cursor_zoom_in(1); },
         {},
         "5min",
         ""},
        {"zoom 0", "8h", [](SelectorFixture& f) { f.selector.cursor_zoom_in(0); }, {}, "8h", "8h"},
        {"zoom 2", "8h", [](SelectorFixture& f) { f.selector.cursor_zoom_in(2); }, {}, "8h", "8h"},
        {"set_duration, shown",
         "30min",
         [](SelectorFixture& f) { f.selector.set_duration(1800); },
         {{1800, 1}},
         "30min",
         "30min"},
        {"set_duration, other preset",
         "30min",
         [](SelectorFixture& f) { f.selector.set_duration(86400); },
         {{86400, 15}},
         "1d",
         "1d"},
        {"set_duration, no preset",
         "30min",
         [](SelectorFixture& f) { f.selector.set_duration(1000); },
         {},
         "30min",
         "30min"},
    };
    // A fresh fixture per case keeps recorded signals from carrying over between cases.
    for (const Case& c : cases) {
        SelectorFixture f(c.shown_before);
        c.action(f);
        EXPECT_EQ(f.durations, c.announced) << c.name;
        EXPECT_EQ(f.selector.combo()->currentText(), c.shown_after) << c.name;
        EXPECT_EQ(f.checked(), c.checked_after) << c.name;
        EXPECT_TRUE(f.ranges.empty()) << c.name;
    }
}

TEST(PeriodSelector, ZoomAndSetDurationTellWhetherTheyAnnounced)
{
    SelectorFixture f("5min");
    // Zooming in at 5min does nothing and returns false; zooming out to 15min announces and
    // returns true.
    EXPECT_FALSE(f.selector.cursor_zoom_in(1));
    EXPECT_TRUE(f.selector.cursor_zoom_in(-1));
    // 1000 s matches no preset and returns false; 900 s does.
    EXPECT_FALSE(f.selector.set_duration(1000));
    EXPECT_TRUE(f.selector.set_duration(900));
    // Both announcements are 900 s at rate 1: the zoom to 15min, then set_duration(900) of the
    // preset already shown.
    EXPECT_EQ(f.durations, (Announced{{900, 1}, {900, 1}}));
}

TEST(PeriodSelector, CustomRangeAcceptedUnchangedIsTheCurrentWindowEndingNow)
{
    SelectorFixture f("2h");
    ui_seam::Script script;
    // The dialog is checked as it opens: title, modality, labels, editor format and its prefilled
    // window.
    script.answerDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Custom Time Range");
        EXPECT_TRUE(dialog.isModal());
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        EXPECT_EQ(texts, (QStringList{"Start Time:", "End Time:"}));
        for (const char* name : {CUSTOM_RANGE_START_EDIT, CUSTOM_RANGE_END_EDIT}) {
            EXPECT_EQ(editor(dialog, name)->displayFormat(), "yyyy-MM-dd HH:mm:ss");
            EXPECT_TRUE(editor(dialog, name)->calendarPopup());
        }
        // The end is now, 12:00:00.7 local time, shown only to the second; the start is 300 s
        // earlier even though 2h is shown.
        EXPECT_EQ(editor(dialog, CUSTOM_RANGE_END_EDIT)->text(), "2024-06-15 12:00:00");
        EXPECT_EQ(editor(dialog, CUSTOM_RANGE_START_EDIT)->text(), "2024-06-15 11:55:00");
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
    f.selector.custom_range_btn()->click();  // window length 300 s
    // Accepted unchanged, the range is sent in whole seconds, from NOW_SEC - 300 to NOW_SEC.
    EXPECT_EQ(f.ranges, (std::vector<std::pair<qint64, qint64>>{{NOW_SEC - 300, NOW_SEC}}));
    EXPECT_TRUE(f.durations.empty());
    // The shown preset and its checked button are left alone, and no message box appears.
    EXPECT_EQ(f.selector.combo()->currentText(), "2h");
    EXPECT_EQ(f.checked(), "2h");
    EXPECT_TRUE(script.boxes().empty());
}

TEST(PeriodSelector, CustomRangeRefusedOrCancelledAnnouncesNothing)
{
    // Equal ends and an end before the start are refused with a warning box, cancelling shows
    // none, and no case sends any signal.
    struct Case {
        const char* name;
        std::function<void(ui_seam::Script&)> answer;
        bool warned;
    } cases[] = {
        {"equal ends", [](ui_seam::Script& s) { answer_range(s, NOW_SEC, NOW_SEC); }, true},
        {"end first", [](ui_seam::Script& s) { answer_range(s, NOW_SEC, NOW_SEC - 60); }, true},
        {"cancelled", [](ui_seam::Script& s) { s.rejectDialog(); }, false},
    };
    for (const Case& c : cases) {
        SelectorFixture f;
        ui_seam::Script script;
        c.answer(script);
        f.selector.open_custom_range_dialog();
        EXPECT_TRUE(f.ranges.empty()) << c.name;
        EXPECT_TRUE(f.durations.empty()) << c.name;
        // Every queued answer must have been used, so the dialog did open.
        EXPECT_EQ(script.pendingAnswers(), 0) << c.name;
        ASSERT_EQ(script.boxes().size(), c.warned ? 1u : 0u) << c.name;
        if (c.warned) {
            EXPECT_EQ(script.boxes()[0].icon, QMessageBox::Warning);
            EXPECT_EQ(script.boxes()[0].title, "Error");
            EXPECT_EQ(script.boxes()[0].text, "End time must be later than start time");
        }
    }
}

TEST(PeriodSelector, CustomRangeAcrossTheAutumnChangeKeepsItsRealLength)
{
    // 2024-10-27 in Berlin has 25 hours: a range from midnight to midnight is 90000 s.
    SelectorFixture f;
    ui_seam::Script script;
    // Berlin is UTC+2 in summer, so 22:00 UTC on the 26th is the local midnight that starts the
    // 27th.
    const qint64 start = utc_us(2024, 10, 26, 22) / US;  // 00:00 CEST
    // After the clocks go back to UTC+1, 23:00 UTC on the 27th is the midnight that starts the
    // 28th, 25 hours after the start.
    const qint64 end = utc_us(2024, 10, 27, 23) / US;    // 00:00 CET the next day
    answer_range(script, start, end);
    f.selector.open_custom_range_dialog();
    // The range keeps the real instants, so its length is 90000 s and not the 86400 s of a plain
    // day.
    EXPECT_EQ(f.ranges, (std::vector<std::pair<qint64, qint64>>{{start, end}}));
    EXPECT_EQ(end - start, 90000);
}
