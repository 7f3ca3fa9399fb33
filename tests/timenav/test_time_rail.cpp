// The rail widget: settings, press and release through the mouse, its two methods, and what it
// paints. Offscreen, on a fake clock, in Europe/Berlin.
#include "fake_clock.h"
#include "timenav/rail_geometry.h"
#include "timenav/time_rail.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Half a second past the hour, so tests can tell the rail's microsecond window end apart from the
// whole seconds it announces and takes in moveTimeValue.
const qint64 T0 = utc_us(2024, 6, 15, 10) + 500'000;  // 12:00:00.5 CEST
// Whole seconds: T0 divided by US drops the 500 000 µs.
const qint64 T0_SEC = T0 / US;

// A rail 300 x 40 pixels, as inside the time bar.
struct RailFixture {
    // Starts at T0, so a rail built in the fixture is centred on T0 until a test changes now_us.
    FakeClock clock{T0};
    std::unique_ptr<TimeRail> rail;
    std::vector<qint64> announced;

    RailFixture()
    {
        // The rail takes its notion of now from this clock function, so tests move time through
        // clock.now_us.
        rail = std::make_unique<TimeRail>(Qt::Horizontal, nullptr, clock.fn());
        // Without lowering the default minimum height of 60, Qt would clamp the resize below to 60
        // pixels high.
        rail->setMinimumHeight(40);
        rail->resize(300, 40);
        // Collects every announced end time in order; setValueToNow and releases right of now
        // announce -1 instead of a time.
        QObject::connect(rail.get(), &TimeRail::changed_endtime_signal,
                         [this](qint64 endtime) { announced.push_back(endtime); });
    }
    // Mid-height point at column x, where the mouse tests press and release.
    QPoint at_x(int x) const { return QPoint(x, rail->height() / 2); }
};

QColor pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

}  // namespace

// Of the 0..1000 range both the handle and the split between past and future sit at 500, because
// the window ends exactly at the build time T0.
TEST(TimeRail, StartsCentredOnTheMomentItWasBuilt)
{
    RailFixture f;
    EXPECT_EQ(f.rail->minimum(), 0);
    EXPECT_EQ(f.rail->maximum(), 1000);
    EXPECT_EQ(f.rail->value(), 500);
    EXPECT_EQ(f.rail->current_window_end_time(), T0);
    EXPECT_EQ(f.rail->splitValue(), 500);
    EXPECT_EQ(TimeRail().minimumHeight(), 60);
}

TEST(TimeRail, SetValueToNowAnnouncesEveryTimeAndMoveTimeValueNever)
{
    RailFixture f;
    f.clock.now_us += 10 * US;
    f.rail->setValueToNow();
    f.rail->setValueToNow();
    // Two identical calls give two announcements: repeats are not suppressed.
    EXPECT_EQ(f.announced, (std::vector<qint64>{-1, -1}));
    EXPECT_EQ(f.rail->current_window_end_time(), T0 + 10 * US);

    f.announced.clear();
    f.rail->setValue(700);
    f.rail->moveTimeValue(T0_SEC + 10 + 3600);  // an hour ahead of the clock
    EXPECT_TRUE(f.announced.empty());
    EXPECT_EQ(f.rail->value(), 500);
    EXPECT_EQ(f.rail->current_window_end_time(), (T0_SEC + 10 + 3600) * US);
    // The handle returns to 500 and the split sits 150 units per hour left of it: the clock reads
    // T0_SEC + 10.5 s, so the reference is 3600 − 0.5 s ahead, giving 500 − 150 × (3600 − 0.5) /
    // 3600 = 350 + 150 × 0.5 / 3600.
    EXPECT_NEAR(f.rail->splitValue(), 350 + 150 * 0.5 / 3600, 1e-9);
}

TEST(TimeRail, LeftPressJumpsToThePressedPoint)
{
    struct Case {
        int x;
        int value;
    } cases[] = {{105, 350}, {0, 0}, {200, 666}, {299, 996}};
    for (const Case& c : cases) {
        RailFixture f;
        // The base slider's own press handling may move the handle further (by a page step
        // when the point misses the style's handle): the first move is the press rule's.
        QSignalSpy moves(f.rail.get(), &QSlider::valueChanged);
        QTest::mousePress(f.rail.get(), Qt::LeftButton, {}, f.at_x(c.x));
        ASSERT_FALSE(moves.isEmpty()) << c.x;
        EXPECT_EQ(moves.first().first().toInt(), c.value) << c.x;
        // Pressing announces nothing; the announcement waits for the release.
        EXPECT_TRUE(f.announced.empty()) << c.x;
        QTest::mouseRelease(f.rail.get(), Qt::LeftButton, {}, f.at_x(c.x));
    }
}

TEST(TimeRail, ReleaseAnnouncesBeforeTheHandleReturnsToTheCentre)
{
    RailFixture f;
    std::vector<int> values_seen;
    QObject::connect(f.rail.get(), &TimeRail::changed_endtime_signal,
                     [&](qint64) { values_seen.push_back(f.rail->value()); });

    QTest::mouseClick(f.rail.get(), Qt::LeftButton, {}, f.at_x(105));  // an hour back
    // x = 105 gives 350, 150 units or one hour left of the split at 500, so T0_SEC − 3600 goes out
    // while the handle is still at 350; then the handle returns to 500 and the split moves to 650.
    EXPECT_EQ(f.announced, (std::vector<qint64>{T0_SEC - 3600}));
    EXPECT_EQ(values_seen, (std::vector<int>{350}));
    EXPECT_EQ(f.rail->value(), 500);
    // The window end keeps T0's half second, though the announcement was in whole seconds.
    EXPECT_EQ(f.rail->current_window_end_time(), T0 - HOUR_US);
    EXPECT_NEAR(f.rail->splitValue(), 650, 1e-9);

    QTest::mouseClick(f.rail.get(), Qt::LeftButton, {}, f.at_x(200));  // right of now (650)
    // Value 666 lies right of the split at 650, so the rail announces -1 and follows the clock
    // again: window end T0, split back at 500.
    EXPECT_EQ(f.announced.back(), -1);
    EXPECT_EQ(f.rail->current_window_end_time(), T0);
    EXPECT_EQ(f.rail->splitValue(), 500);
}

TEST(TimeRail, OtherButtonsDoNotMoveTheHandleButTheirReleaseStillDecides)
{
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        RailFixture f;
        QTest::mousePress(f.rail.get(), button, {}, f.at_x(30));
        // Only the left button moves the handle on press.
        EXPECT_EQ(f.rail->value(), 500);
        QTest::mouseRelease(f.rail.get(), button, {}, f.at_x(30));
        // Reference at the current time: the centre picks it again.
        EXPECT_EQ(f.announced, (std::vector<qint64>{T0_SEC}));

        f.rail->moveTimeValue(T0_SEC + 3600);
        QTest::mouseClick(f.rail.get(), button, {}, f.at_x(30));
        // Reference in the future: the centre lies right of now.
        EXPECT_EQ(f.announced.back(), -1);
    }
}

TEST(TimeRail, KeysMoveTheHandleSilentlyAndTheNextReleaseActsOnIt)
{
    RailFixture f;
    // The right arrow steps one unit and announces nothing.
    QTest::keyClick(f.rail.get(), Qt::Key_Right);
    EXPECT_EQ(f.rail->value(), 501);
    EXPECT_TRUE(f.announced.empty());
    QTest::mouseClick(f.rail.get(), Qt::RightButton, {}, f.at_x(30));
    // The right-button release decides from the key-moved value 501, right of the split at 500,
    // hence -1; at exactly 500 the previous test got T0_SEC instead.
    EXPECT_EQ(f.announced, (std::vector<qint64>{-1}));
}

TEST(RailGeometry, ARail300By40)
{
    // Value 500 of 1000 over 300 px maps to x 150; the 8 px groove at y 10 splits there into past
    // and future, and the 8 × 18 handle starts 5 px left of that x, at y 6.
    const RailGeometry g = rail_geometry(QRect(0, 0, 300, 40), 500, 500, 1000);
    EXPECT_EQ(g.past, QRect(0, 10, 150, 8));
    EXPECT_EQ(g.future, QRect(150, 10, 150, 8));
    EXPECT_EQ(g.handle, QRect(145, 6, 8, 18));
    // Nine tick positions, symmetric about the centre 150; each tick runs from y 18 to 23 under
    // the groove, with a 20 × 10 label box from x − 5 at y 30.
    const int xs[] = {18, 36, 60, 105, 150, 195, 240, 264, 282};
    for (std::size_t i = 0; i < g.ticks.size(); ++i) {
        EXPECT_EQ(g.ticks[i].x, xs[i]) << i;
        EXPECT_EQ(g.ticks[i].top, 18) << i;
        EXPECT_EQ(g.ticks[i].bottom, 23) << i;
        EXPECT_EQ(g.ticks[i].label_box, QRect(xs[i] - 5, 30, 20, 10)) << i;
    }
    // Split 350 maps to x 105 and value 0 to x 0, so the handle starts at −5, partly outside the
    // rail.
    const RailGeometry ahead = rail_geometry(QRect(0, 0, 300, 40), 350, 0, 1000);
    EXPECT_EQ(ahead.past, QRect(0, 10, 105, 8));
    EXPECT_EQ(ahead.future, QRect(105, 10, 195, 8));
    EXPECT_EQ(ahead.handle, QRect(-5, 6, 8, 18));
}

TEST(TimeRail, GrooveIsBlueUpToTheCurrentTimeAndGrayBeyond)
{
    const QColor blue("#1296DB");
    const QColor gray("gray");
    struct Case {
        const char* name;
        qint64 reference_offset_sec;  // the rail is moved this far from the clock
        int last_blue_x;
    } cases[] = {
        {"reference at now", 0, 149},
        {"reference an hour ahead", 3600, 104},
    };
    for (const Case& c : cases) {
        RailFixture f;
        // A whole-second clock puts the hour-ahead split at exactly 350, x 105, so the last blue
        // column is 104.
        f.clock.now_us = T0_SEC * US;
        f.rail->moveTimeValue(T0_SEC + c.reference_offset_sec);
        QImage image(f.rail->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        f.rail->render(&image);
        // Row 14 lies inside the groove's rows 10 to 17.
        const int groove_y = 14;
        // The handle covers columns 145 to 152 and hides the groove there.
        const int handle_left = 145;
        for (int x = 0; x < 300; ++x) {
            if (x >= handle_left && x < handle_left + 8)
                continue;
            EXPECT_EQ(pixel(image, x, groove_y), x <= c.last_blue_x ? blue : gray)
                << c.name << " x=" << x;
        }
        // Row 6 is the handle's top edge, blue in both cases since the handle stays at 500.
        EXPECT_EQ(pixel(image, 149, 6), blue) << c.name << ": handle above the groove";
        EXPECT_EQ(pixel(image, 149, 5), pixel(image, 0, 0)) << c.name << ": background";
    }
}
