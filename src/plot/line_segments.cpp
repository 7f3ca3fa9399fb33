#include "plot/line_segments.h"

#include <cmath>

namespace {

bool isBreak(const QPointF& p) { return std::isnan(p.x()) || std::isnan(p.y()); }

// Smallest pattern length that is dashed out; shorter patterns would make pieces below a pixel.
constexpr qreal MIN_PATTERN_PX = 1.0;
// Longer segments (far outside any screen) are drawn whole rather than cut into millions of
// dashes.
constexpr qreal MAX_DASHED_SEGMENT_PX = 1e5;

}  // namespace

void solid_segments(const QVector<QPointF>& points, QVector<QLineF>& out)
{
    out.clear();
    for (int i = 1; i < points.size(); ++i) {
        if (!isBreak(points[i - 1]) && !isBreak(points[i]))
            out.append(QLineF(points[i - 1], points[i]));
    }
}

void dashed_segments(const QVector<QPointF>& points, const QVector<qreal>& pattern,
                     QVector<QLineF>& out)
{
    qreal patternLength = 0;
    for (qreal v : pattern) {
        if (!(v >= 0)) {
            solid_segments(points, out);
            return;
        }
        patternLength += v;
    }
    if (pattern.isEmpty() || !(patternLength >= MIN_PATTERN_PX)) {
        solid_segments(points, out);
        return;
    }

    out.clear();
    int index = 0;         // pattern entry we are in; even entries are dashes
    qreal left = pattern[0];  // length still to go in that entry
    bool restart = true;
    for (int i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        if (isBreak(a) || isBreak(b)) {
            restart = true;
            continue;
        }
        if (restart) {
            index = 0;
            left = pattern[0];
            restart = false;
        }
        const qreal length = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (!(length <= MAX_DASHED_SEGMENT_PX)) {
            out.append(QLineF(a, b));
            continue;
        }
        qreal done = 0;
        while (done < length) {
            const qreal piece = std::min(left, length - done);
            if (index % 2 == 0 && piece > 0) {
                out.append(QLineF(a + (b - a) * (done / length),
                                  a + (b - a) * ((done + piece) / length)));
            }
            done += piece;
            left -= piece;
            if (left <= 0) {
                index = (index + 1) % pattern.size();
                left = pattern[index];
            }
        }
    }
}
