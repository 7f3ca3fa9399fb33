/*
 * Computes the rectangles the rail paints from its rectangle: a groove split into past and future
 * parts at the current time's position, the handle around the slider value, and a tick with a
 * label box under each anchor. Positions map linearly onto the rail's width, and the groove sits
 * 10 pixels above the vertical middle.
 */
#include "timenav/rail_geometry.h"

#include "timenav/timenav_constants.h"

namespace {

constexpr int GROOVE_HEIGHT = 8;
constexpr int GROOVE_ABOVE_MIDDLE = 10;
constexpr int HANDLE_WIDTH = 8;
constexpr int HANDLE_LEFT_OF_VALUE = 5;
constexpr int HANDLE_ABOVE_GROOVE = 4;
constexpr int HANDLE_HEIGHT = 18;
constexpr int TICK_LENGTH = 5;
constexpr int LABEL_LEFT_OF_TICK = 5;
constexpr int LABEL_BELOW_GROOVE_TOP = 20;
constexpr int LABEL_WIDTH = 20;
constexpr int LABEL_HEIGHT = 10;

// The x of a slider value, as a share of the maximum taken first.
int x_of(const QRect& rail, int value, int maximum)
{
    // For example, value 500 of maximum 1000 on a 200-pixel rail at x 10 gives 10 + 0.5 * 200 =
    // 110. The fraction is truncated toward zero.
    return rail.x() + static_cast<int>(static_cast<double>(value) / maximum * rail.width());
}

}  // namespace

RailGeometry rail_geometry(const QRect& rail, double split_value, int value, int maximum)
{
    const int x0 = rail.x();
    const int w = rail.width();
    const int gy = rail.height() / 2 - GROOVE_ABOVE_MIDDLE;
    // The split scales by RAIL_MAXIMUM, not by the maximum argument, and truncates. The past and
    // future parts always add up to the full width.
    const int split = static_cast<int>(w * split_value / RAIL_MAXIMUM);

    RailGeometry g;
    g.past = QRect(x0, gy, split, GROOVE_HEIGHT);
    g.future = QRect(x0 + split, gy, w - split, GROOVE_HEIGHT);
    // The handle is 8 wide and starts 5 left of the value's x, so it covers x-5 to x+3 and is not
    // centred.
    g.handle = QRect(x_of(rail, value, maximum) - HANDLE_LEFT_OF_VALUE, gy - HANDLE_ABOVE_GROOVE,
                     HANDLE_WIDTH, HANDLE_HEIGHT);
    for (std::size_t i = 0; i < RAIL_ANCHORS.size(); ++i) {
        const int tx = x_of(rail, RAIL_ANCHORS[i].position, maximum);
        // A label box starts 20 pixels below the groove top, which is 7 below the tick's end (8 of
        // groove plus 5 of tick make 13).
        g.ticks[i] = {
            tx, gy + GROOVE_HEIGHT, gy + GROOVE_HEIGHT + TICK_LENGTH,
            QRect(tx - LABEL_LEFT_OF_TICK, gy + LABEL_BELOW_GROOVE_TOP, LABEL_WIDTH, LABEL_HEIGHT)};
    }
    return g;
}
