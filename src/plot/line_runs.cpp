/*
 * Turns a pixel polyline into runs to stroke: solid_runs cuts it at NaN points, dashed_runs lays a
 * pattern along it as one run per dash, and run_segments flattens runs into single segments. Runs
 * ended through closeRun are kept only with at least two points.
 */
#include "plot/line_runs.h"

#include "plot/dash_pattern.h"

#include <algorithm>
#include <cmath>

namespace {

bool isBreak(const QPointF& p) { return std::isnan(p.x()) || std::isnan(p.y()); }

// Longer segments (far outside any screen) are drawn whole rather than cut into millions of
// dashes.
constexpr qreal MAX_DASHED_SEGMENT_PX = 1e5;

void closeRun(QPolygonF& run, QVector<QPolygonF>& out)
{
    if (run.size() >= 2)
        out.append(run);
    run.clear();
}

// A pattern that cannot be laid along a line: with a negative entry or without length.
bool drawsSolid(const QVector<qreal>& pattern)
{
    for (qreal v : pattern) {
        // Written negated so that a NaN entry also counts and draws solid.
        if (!(v >= 0))
            return true;
    }
    return !(dash_period(pattern) > 0);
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
    if (drawsSolid(pattern)) {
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
        // A segment touching a break ends the open dash, and the pattern starts again at its first
        // dash on the next whole segment.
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
        // Negated so that a NaN or infinite length also lands here; the segment becomes its own
        // run and the pattern position is left as it was.
        if (!(length <= MAX_DASHED_SEGMENT_PX)) {
            closeRun(dash, out);
            out.append(QPolygonF(QVector<QPointF>{a, b}));
            continue;
        }
        qreal done = 0;
        // Example, pattern {4, 2} on a 10-pixel segment: dash 0..4 is closed, gap 4..6, dash 6..10
        // is closed, and the next segment starts in the 2-pixel gap. A dash left open at a
        // segment's end is continued by the next segment, so one run crosses the vertex.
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

void run_segments(const QVector<QPolygonF>& runs, QVector<QLineF>& out)
{
    out.clear();
    for (const QPolygonF& run : runs) {
        for (int i = 1; i < run.size(); ++i)
            out.append(QLineF(run[i - 1], run[i]));
    }
}
