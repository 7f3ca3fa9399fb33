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

// A corner of the stroke's outline with its place among the sample points rounded up and down:
// worked out once for the up to four edges that meet there. An edge spans the samples from the
// lower of its corners' up to the higher of their down (rounding keeps the order of places).
struct Corner {
    QPointF at;
    int sampleUp, sampleDown;
};

// The stroke's vertical cross-sections at the sample points x[j] = first + (j + 0.5) /
// SAMPLES_PER_COLUMN, kept as the reach [top[j], bottom[j]] of the edges that span them.
struct CrossSections {
    CrossSections(int first, int samples)
        : first(first), x(samples), top(samples, NONE), bottom(samples, -NONE)
    {
        for (int j = 0; j < samples; ++j)
            x[j] = first + (j + 0.5) / SAMPLES_PER_COLUMN;
    }

    Corner corner(QPointF p) const
    {
        const qreal sample = (p.x() - first) * SAMPLES_PER_COLUMN - 0.5;
        return {p, static_cast<int>(std::ceil(sample)), static_cast<int>(std::floor(sample))};
    }

    // Widens the cross-sections to reach the edge p-q where it spans them.
    void addEdge(const Corner& p, const Corner& q)
    {
        const int from = std::max(0, std::min(p.sampleUp, q.sampleUp));
        const int to =
            std::min(static_cast<int>(x.size()) - 1, std::max(p.sampleDown, q.sampleDown));
        if (from > to)
            return;  // as the long sides of a steep segment mostly do
        const qreal px = p.at.x(), py = p.at.y(), qx = q.at.x(), qy = q.at.y();
        if (px == qx) {
            const qreal high = std::min(py, qy);
            const qreal low = std::max(py, qy);
            for (int j = from; j <= to; ++j) {
                top[j] = std::min(top[j], high);
                bottom[j] = std::max(bottom[j], low);
            }
            return;
        }
        const qreal slope = (qy - py) / (qx - px);
        for (int j = from; j <= to; ++j) {
            const qreal y = py + slope * (x[j] - px);
            top[j] = std::min(top[j], y);
            bottom[j] = std::max(bottom[j], y);
        }
    }

    int first;
    std::vector<qreal> x, top, bottom;
};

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

// Adds the segment a-b, `length` long, which starts `along` the run, to the columns first ..
// first + n - 1.
void addSegment(QPointF a, QPointF b, qreal length, qreal along, int first, PathInColumns& path)
{
    const int columns = static_cast<int>(path.top.size());
    const qreal dx = b.x() - a.x();
    const qreal dy = b.y() - a.y();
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
        path.top[c] = std::min(path.top[c], std::min(y0, y1));
        path.bottom[c] = std::max(path.bottom[c], std::max(y0, y1));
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
    CrossSections cuts(first, samples);
    PathInColumns path(columns);

    Corner previousPlus{}, previousMinus{};  // the previous segment's end corners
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
        const Corner aPlus = cuts.corner(a + n), aMinus = cuts.corner(a - n);
        const Corner bPlus = cuts.corner(b + n), bMinus = cuts.corner(b - n);
        cuts.addEdge(aPlus, bPlus);
        cuts.addEdge(bPlus, bMinus);
        cuts.addEdge(bMinus, aMinus);
        cuts.addEdge(aMinus, aPlus);
        if (i > 1) {
            cuts.addEdge(previousPlus, aPlus);
            cuts.addEdge(previousMinus, aMinus);
        }
        previousPlus = bPlus;
        previousMinus = bMinus;

        addSegment(a, b, length, along, first, path);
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
            if (cuts.top[j] <= cuts.bottom[j]) {
                t += cuts.top[j];
                u += cuts.bottom[j];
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

namespace {

// The whole pixel rows of adjacent columns joined into runs along each row, and the runs that
// start and end in the same columns into one rectangle: Qt fills a rectangle row by row, at a
// cost per rectangle and per row far above its cost per pixel, and a column is one pixel wide.
class RowRuns {
public:
    RowRuns(int firstRow, int rows, QVector<QRect>& out)
        : firstRow_(firstRow), start_(rows), out_(out)
    {
    }

    // Column `column`'s whole rows, [top, bottom), top < bottom.
    void add(int column, int top, int bottom)
    {
        if (column != column_ + 1)
            end();
        if (top_ < bottom_) {
            close(top_, std::min(bottom_, top));
            close(std::max(top_, bottom), bottom_);
            open(top, std::min(bottom, top_), column);
            open(std::max(top, bottom_), bottom, column);
        } else {
            close(top_, bottom_);
            open(top, bottom, column);
        }
        column_ = column;
        top_ = top;
        bottom_ = bottom;
    }

    // Ends every open run after the last column added.
    void end()
    {
        close(top_, bottom_);
        top_ = bottom_ = 0;
    }

private:
    void open(int from, int to, int column)
    {
        for (int y = from; y < to; ++y)
            start_[y - firstRow_] = column;
    }

    void close(int from, int to)
    {
        for (int y = from; y < to;) {
            const int start = start_[y - firstRow_];
            int end = y + 1;
            while (end < to && start_[end - firstRow_] == start)
                ++end;
            out_.append(QRect(start, y, column_ + 1 - start, end - y));
            y = end;
        }
    }

    int firstRow_;
    std::vector<int> start_;  // per row, the column its open run began at
    QVector<QRect>& out_;
    int column_ = std::numeric_limits<int>::min();  // the last added, with its rows
    int top_ = 0, bottom_ = 0;
};

}  // namespace

void split_whole_rows(const QVector<QRectF>& spans, int clipTop, int clipBottom,
                      QVector<QRect>& whole, QVector<QRectF>& ends)
{
    whole.clear();
    ends.clear();
    if (clipTop >= clipBottom)
        return;
    RowRuns runs(clipTop, clipBottom - clipTop, whole);
    for (const QRectF& span : spans) {
        const qreal spanTop = std::max<qreal>(span.top(), clipTop);
        const qreal spanBottom = std::min<qreal>(span.bottom(), clipBottom);
        const int column = qRound(span.left());
        const qreal top = std::ceil(spanTop);
        const qreal bottom = std::floor(spanBottom);
        if (spanBottom - spanTop < 2 || !(top < bottom)) {
            if (spanTop < spanBottom)
                ends.append(QRectF(span.left(), spanTop, span.width(), spanBottom - spanTop));
            continue;
        }
        runs.add(column, static_cast<int>(top), static_cast<int>(bottom));
        ends.append(QRectF(span.left(), spanTop, span.width(), 1));
        ends.append(QRectF(span.left(), spanBottom - 1, span.width(), 1));
    }
    runs.end();
}
