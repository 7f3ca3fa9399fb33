#include "shims/tick_shift.h"

#include <spdlog/spdlog.h>

namespace tick_shift {

namespace {
bool _patched = false;
}  // namespace

bool tick_in_range(double x, double xMin, double xMax)
{
    return !(x < xMin - TICK_TOLERANCE_PX || x > xMax + TICK_TOLERANCE_PX);
}

std::optional<QRectF> fit_label(const QRectF& label, double axisLeft, double axisRight)
{
    QRectF r = label;
    if (r.width() > 0) {
        if (r.left() < axisLeft)
            r.moveLeft(axisLeft);
        else if (r.right() > axisRight)
            r.moveRight(axisRight);
    }
    if (r.right() <= axisLeft || r.left() >= axisRight)
        return std::nullopt;
    return r;
}

void _apply()
{
    if (_patched)
        return;
    // The rule is compiled into an axis subclass whose painter overrides the library's virtual
    // drawing operations (tick_axis.cpp), so nothing can be missing when it is switched on: the
    // library's axis type and both operations are checked by the compiler and the linker.
    _patched = true;
    spdlog::info(std::string("tickShift applied to QCPAxisPainterPrivate.draw: "
                             "edge tick markers keep their position and labels shift inward"));
}

bool is_patched() { return _patched; }

}  // namespace tick_shift
