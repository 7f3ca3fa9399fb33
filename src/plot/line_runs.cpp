#include "plot/line_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isBreak(const QPointF& p) { return std::isnan(p.x()) || std::isnan(p.y()); }

// Smallest pattern length that is dashed out; shorter patterns would make pieces below a pixel.
constexpr qreal MIN_PATTERN_PX = 1.0;
// Longer segments (far outside any screen) are drawn whole rather than cut into millions of
// dashes.
constexpr qreal MAX_DASHED_SEGMENT_PX = 1e5;

void closeRun(QPolygonF& run, QVector<QPolygonF>& out)
{
    if (run.size() >= 2)
        out.append(run);
    run.clear();
}

// The pattern's total length, or 0 where it draws solid.
qreal dashLength(const QVector<qreal>& pattern)
{
    qreal length = 0;
    for (qreal v : pattern) {
        if (!(v >= 0))
            return 0;
        length += v;
    }
    return length >= MIN_PATTERN_PX ? length : 0;
}

}  // namespace

void solid_runs(const QVector<QPointF>& points, QVector<QPolygonF>& out)
{
    out.clear();
    QPolygonF run;
    for (const QPointF& p : points) {
        if (isBreak(p))
            closeRun(run, out);
        else
            run.append(p);
    }
    closeRun(run, out);
}

void dashed_runs(const QVector<QPointF>& points, const QVector<qreal>& pattern,
                 QVector<QPolygonF>& out)
{
    if (dashLength(pattern) == 0) {
        solid_runs(points, out);
        return;
    }

    out.clear();
    QPolygonF dash;
    int index = 0;            // pattern entry we are in; even entries are dashes
    qreal left = pattern[0];  // length still to go in that entry
    bool restart = true;
    for (int i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        if (isBreak(a) || isBreak(b)) {
            closeRun(dash, out);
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
            closeRun(dash, out);
            out.append(QPolygonF(QVector<QPointF>{a, b}));
            continue;
        }
        qreal done = 0;
        while (done < length) {
            const qreal piece = std::min(left, length - done);
            if (index % 2 == 0 && piece > 0) {
                const QPointF from = a + (b - a) * (done / length);
                if (dash.isEmpty())
                    dash.append(from);
                dash.append(a + (b - a) * ((done + piece) / length));
            }
            done += piece;
            left -= piece;
            if (left <= 0) {
                if (index % 2 == 0)
                    closeRun(dash, out);
                index = (index + 1) % pattern.size();
                left = pattern[index];
            }
        }
    }
    closeRun(dash, out);
}

QPolygonF twin_run(const QPolygonF& run)
{
    QPolygonF twin(run.size());
    for (int i = 0; i < run.size(); ++i) {
        const QPointF d = i > 0 ? run[i] - run[i - 1] : (run.size() > 1 ? run[1] - run[0] : QPointF());
        const bool steep = std::abs(d.y()) > std::abs(d.x());
        twin[i] = run[i] + (steep ? QPointF(1, 0) : QPointF(0, 1));
    }
    return twin;
}

namespace {

// Cross-sections taken per pixel column. A column's span runs from their mean top to their mean
// bottom, so that its ink is about the stroke's area there, as the antialiased stroker's.
constexpr int SAMPLES_PER_COLUMN = 4;

// Widens the cross-sections [top, bottom] at the sample points
// x = first + (j + 0.5) / SAMPLES_PER_COLUMN to those of a convex polygon.
void sliceConvex(const QPointF* corner, int count, int first, QVector<qreal>& top,
                 QVector<qreal>& bottom)
{
    qreal lo = corner[0].x(), hi = corner[0].x();
    for (int e = 1; e < count; ++e) {
        lo = std::min(lo, corner[e].x());
        hi = std::max(hi, corner[e].x());
    }
    const qreal firstSample = (lo - first) * SAMPLES_PER_COLUMN - 0.5;
    const qreal lastSample = (hi - first) * SAMPLES_PER_COLUMN - 0.5;
    const int from = std::max(0, static_cast<int>(std::ceil(firstSample)));
    const int to = std::min(top.size() - 1, static_cast<int>(std::floor(lastSample)));
    for (int j = from; j <= to; ++j) {
        const qreal x = first + (j + 0.5) / SAMPLES_PER_COLUMN;
        qreal& t = top[j];
        qreal& u = bottom[j];
        for (int e = 0; e < count; ++e) {
            const QPointF p = corner[e];
            const QPointF q = corner[(e + 1) % count];
            if (x < std::min(p.x(), q.x()) || x > std::max(p.x(), q.x()))
                continue;
            if (p.x() == q.x()) {
                t = std::min({t, p.y(), q.y()});
                u = std::max({u, p.y(), q.y()});
            } else {
                const qreal y = p.y() + (q.y() - p.y()) * ((x - p.x()) / (q.x() - p.x()));
                t = std::min(t, y);
                u = std::max(u, y);
            }
        }
    }
}

}  // namespace

void column_spans(const QPolygonF& run, qreal halfWidth, qreal clipLeft, qreal clipRight,
                  QVector<QRectF>& out)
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
    constexpr qreal NONE = std::numeric_limits<qreal>::infinity();
    const int samples = (last - first + 1) * SAMPLES_PER_COLUMN;
    QVector<qreal> top(samples, NONE), bottom(samples, -NONE);

    QPointF previousNormal;
    for (int i = 1; i < run.size(); ++i) {
        const QPointF a = run[i - 1];
        const QPointF b = run[i];
        const QPointF d = b - a;
        const qreal length = std::hypot(d.x(), d.y());
        // A zero-length segment strokes like a tiny horizontal one.
        const QPointF n = length > 0 ? QPointF(-d.y(), d.x()) * (halfWidth / length)
                                     : QPointF(0, halfWidth);
        // The segment's stroke without caps, and the bevel joining it to the one before (both
        // sides; the inner one lies within the strokes anyway).
        const QPointF strip[4] = {a + n, b + n, b - n, a - n};
        sliceConvex(strip, 4, first, top, bottom);
        if (i > 1) {
            const QPointF outer[3] = {a, a + previousNormal, a + n};
            const QPointF inner[3] = {a, a - previousNormal, a - n};
            sliceConvex(outer, 3, first, top, bottom);
            sliceConvex(inner, 3, first, top, bottom);
        }
        previousNormal = n;
    }
    for (int c = first; c <= last; ++c) {
        qreal t = 0, u = 0;
        int covered = 0;
        const int from = (c - first) * SAMPLES_PER_COLUMN;
        for (int j = from; j < from + SAMPLES_PER_COLUMN; ++j) {
            if (top[j] <= bottom[j]) {
                t += top[j];
                u += bottom[j];
                ++covered;
            }
        }
        if (covered > 0)
            out.append(QRectF(c, t / covered, 1, (u - t) / covered));
    }
}

namespace {

// Whether `place` (arc length from the run's start) falls in a dash of `pattern`.
bool inDash(qreal place, const QVector<qreal>& pattern, qreal patternLength)
{
    qreal left = std::fmod(place, patternLength);
    for (int i = 0; i < pattern.size(); ++i) {
        if (left < pattern[i])
            return i % 2 == 0;
        left -= pattern[i];
    }
    return false;
}

}  // namespace

void dashed_column_spans(const QPolygonF& run, const QVector<qreal>& pattern, qreal halfWidth,
                         qreal clipLeft, qreal clipRight, QVector<QRectF>& out)
{
    const int start = out.size();
    column_spans(run, halfWidth, clipLeft, clipRight, out);
    const qreal patternLength = dashLength(pattern);
    if (out.size() == start || patternLength == 0)
        return;
    const int first = static_cast<int>(out[start].left());
    const int columns = static_cast<int>(out.last().left()) - first + 1;

    // The arc lengths at which the run enters and leaves each column.
    constexpr qreal NONE = std::numeric_limits<qreal>::infinity();
    QVector<qreal> enter(columns, NONE), leave(columns, -NONE);
    qreal along = 0;
    for (int i = 1; i < run.size(); ++i) {
        const QPointF a = run[i - 1];
        const QPointF b = run[i];
        const qreal dx = b.x() - a.x();
        const qreal length = std::hypot(dx, b.y() - a.y());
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
            }
            enter[c] = std::min(enter[c], along + t0 * length);
            leave[c] = std::max(leave[c], along + t1 * length);
        }
        along += length;
    }
    // Columns the stroke reaches beyond the path's ends take the nearest end's place.
    qreal place = 0;
    QVector<qreal> middle(columns);
    for (int c = 0; c < columns; ++c) {
        if (enter[c] <= leave[c])
            place = (enter[c] + leave[c]) / 2;
        middle[c] = place;
    }

    int kept = start;
    for (int i = start; i < out.size(); ++i) {
        const int c = static_cast<int>(out[i].left()) - first;
        if (inDash(middle[c], pattern, patternLength))
            out[kept++] = out[i];
    }
    out.resize(kept);
}

void run_segments(const QVector<QPolygonF>& runs, QVector<QLineF>& out)
{
    out.clear();
    for (const QPolygonF& run : runs) {
        for (int i = 1; i < run.size(); ++i)
            out.append(QLineF(run[i - 1], run[i]));
    }
}
