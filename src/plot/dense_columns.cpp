#include "plot/dense_columns.h"

#include "plot/dash_pattern.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Cross-sections taken per pixel column. A column's span runs from their mean top to their mean
// bottom, so that its ink is about the stroke's area there, as the antialiased stroker's.
constexpr int SAMPLES_PER_COLUMN = 4;
// A dashed line turning back by more than this (pixels) in one column makes an excursion there.
constexpr qreal MIN_EXCURSION_PX = 1.0;
constexpr qreal NONE = std::numeric_limits<qreal>::infinity();

// Widens the cross-sections [top, bottom] at the sample points
// x = first + (j + 0.5) / SAMPLES_PER_COLUMN to reach the edge p-q where it spans them.
void sliceEdge(QPointF p, QPointF q, int first, std::vector<qreal>& top,
               std::vector<qreal>& bottom)
{
    const qreal firstSample = (std::min(p.x(), q.x()) - first) * SAMPLES_PER_COLUMN - 0.5;
    const qreal lastSample = (std::max(p.x(), q.x()) - first) * SAMPLES_PER_COLUMN - 0.5;
    const int from = std::max(0, static_cast<int>(std::ceil(firstSample)));
    const int to =
        std::min(static_cast<int>(top.size()) - 1, static_cast<int>(std::floor(lastSample)));
    if (p.x() == q.x()) {
        for (int j = from; j <= to; ++j) {
            top[j] = std::min({top[j], p.y(), q.y()});
            bottom[j] = std::max({bottom[j], p.y(), q.y()});
        }
        return;
    }
    const qreal slope = (q.y() - p.y()) / (q.x() - p.x());
    for (int j = from; j <= to; ++j) {
        const qreal y = p.y() + slope * (first + (j + 0.5) / SAMPLES_PER_COLUMN - p.x());
        top[j] = std::min(top[j], y);
        bottom[j] = std::max(bottom[j], y);
    }
}

// What the run's path does inside each column.
struct PathInColumns {
    explicit PathInColumns(int columns)
        : top(columns, NONE), bottom(columns, -NONE), travel(columns, 0), enter(columns, NONE),
          leave(columns, -NONE), turns(columns, false)
    {
    }
    std::vector<qreal> top, bottom;   // the path's reach
    std::vector<qreal> travel;        // up and down, summed
    std::vector<qreal> enter, leave;  // arc lengths from the run's start
    std::vector<bool> turns;          // a vertex where the path reverses its vertical direction
};

// Adds the segment a-b, which starts `along` the run, to the columns first .. first + n - 1.
void addSegment(QPointF a, QPointF b, qreal along, int first, PathInColumns& path)
{
    const int columns = static_cast<int>(path.top.size());
    const qreal dx = b.x() - a.x();
    const qreal dy = b.y() - a.y();
    const qreal length = std::hypot(dx, dy);
    const int from = std::max(0, static_cast<int>(std::floor(std::min(a.x(), b.x()))) - first);
    const int to =
        std::min(columns - 1, static_cast<int>(std::floor(std::max(a.x(), b.x()))) - first);
    for (int c = from; c <= to; ++c) {
        qreal t0 = 0, t1 = 1;
        if (dx != 0) {
            t0 = (first + c - a.x()) / dx;
            t1 = (first + c + 1 - a.x()) / dx;
            if (t0 > t1)
                std::swap(t0, t1);
            t0 = std::max<qreal>(t0, 0);
            t1 = std::min<qreal>(t1, 1);
            if (t0 > t1)
                continue;
        }
        const qreal y0 = a.y() + t0 * dy;
        const qreal y1 = a.y() + t1 * dy;
        path.top[c] = std::min({path.top[c], y0, y1});
        path.bottom[c] = std::max({path.bottom[c], y0, y1});
        path.travel[c] += std::abs(y1 - y0);
        path.enter[c] = std::min(path.enter[c], along + t0 * length);
        path.leave[c] = std::max(path.leave[c], along + t1 * length);
    }
}

}  // namespace

void column_spans(const QPolygonF& run, qreal halfWidth, const QVector<qreal>& pattern,
                  qreal clipLeft, qreal clipRight, QVector<QRectF>& out)
{
    if (run.size() < 2 || !(clipLeft <= clipRight))
        return;
    qreal runLeft = run[0].x(), runRight = run[0].x();
    for (const QPointF& p : run) {
        runLeft = std::min(runLeft, p.x());
        runRight = std::max(runRight, p.x());
    }
    const qreal left = std::max(runLeft - halfWidth, clipLeft);
    const qreal right = std::min(runRight + halfWidth, clipRight);
    if (!(left <= right))
        return;
    const int first = static_cast<int>(std::floor(left));
    const int last = static_cast<int>(std::ceil(right)) - 1;
    if (last < first)
        return;
    const int columns = last - first + 1;
    const int samples = columns * SAMPLES_PER_COLUMN;
    std::vector<qreal> top(samples, NONE), bottom(samples, -NONE);
    PathInColumns path(columns);

    QPointF previousNormal;
    qreal along = 0;
    int direction = 0;  // of the last segment that moved up or down
    for (int i = 1; i < run.size(); ++i) {
        const QPointF a = run[i - 1];
        const QPointF b = run[i];
        const QPointF d = b - a;
        const qreal length = std::hypot(d.x(), d.y());
        // A zero-length segment strokes like a tiny horizontal one.
        const QPointF n = length > 0 ? QPointF(-d.y(), d.x()) * (halfWidth / length)
                                     : QPointF(0, halfWidth);
        // The segment's stroke without caps (a convex strip: its cross-sections run between its
        // edges), and the bevel joining it to the one before: a triangle whose other edges lie
        // on the strips' ends. Both sides; the inner one lies within the strokes anyway.
        sliceEdge(a + n, b + n, first, top, bottom);
        sliceEdge(b + n, b - n, first, top, bottom);
        sliceEdge(b - n, a - n, first, top, bottom);
        sliceEdge(a - n, a + n, first, top, bottom);
        if (i > 1) {
            sliceEdge(a + previousNormal, a + n, first, top, bottom);
            sliceEdge(a - previousNormal, a - n, first, top, bottom);
        }
        previousNormal = n;

        addSegment(a, b, along, first, path);
        along += length;
        const int dir = (d.y() > 0) - (d.y() < 0);
        if (dir != 0) {
            const int c = static_cast<int>(std::floor(a.x())) - first;
            if (direction != 0 && dir != direction && c >= 0 && c < columns)
                path.turns[c] = true;
            direction = dir;
        }
    }

    const qreal period = dash_period(pattern);
    qreal place = 0;  // columns the stroke reaches beyond the path's ends take the nearest end's
    for (int c = 0; c < columns; ++c) {
        qreal t = 0, u = 0;
        int covered = 0;
        const int from = c * SAMPLES_PER_COLUMN;
        for (int j = from; j < from + SAMPLES_PER_COLUMN; ++j) {
            if (top[j] <= bottom[j]) {
                t += top[j];
                u += bottom[j];
                ++covered;
            }
        }
        if (covered == 0 && !(path.top[c] <= path.bottom[c]))
            continue;
        const qreal spanTop = std::min(covered > 0 ? t / covered : NONE, path.top[c]);
        const qreal spanBottom = std::max(covered > 0 ? u / covered : -NONE, path.bottom[c]);
        if (period > 0) {
            if (path.enter[c] <= path.leave[c])
                place = (path.enter[c] + path.leave[c]) / 2;
            const bool excursion =
                path.turns[c] && path.bottom[c] - path.top[c] > MIN_EXCURSION_PX;
            if (!(path.travel[c] > period || excursion || in_dash(place, pattern, period)))
                continue;
        }
        out.append(QRectF(first + c, spanTop, 1, spanBottom - spanTop));
    }
}


void split_whole_rows(const QVector<QRectF>& spans, QVector<QRect>& whole, QVector<QRectF>& ends)
{
    whole.clear();
    ends.clear();
    for (const QRectF& span : spans) {
        const qreal top = std::ceil(span.top());
        const qreal bottom = std::floor(span.bottom());
        if (span.height() < 2 || !(top < bottom)) {
            ends.append(span);
            continue;
        }
        whole.append(QRect(qRound(span.left()), static_cast<int>(top), qRound(span.width()),
                           static_cast<int>(bottom - top)));
        ends.append(QRectF(span.left(), span.top(), span.width(), 1));
        ends.append(QRectF(span.left(), span.bottom() - 1, span.width(), 1));
    }
}
