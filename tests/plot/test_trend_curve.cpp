// How a curve's pen reaches the screen: widths and dashes, sparse and dense, on screens scaled
// above 100 %.

#include "plot/dense_columns.h"
#include "plot/trend_curve.h"

#include <QImage>
#include <QPainter>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int W = 400;
constexpr int H = 200;
// Twelve hours of one-second samples.
constexpr int DAY_HALF_POINTS = 43201;
const char* const ROW_COLOUR = "#1f77b4";
// "In the row colour": each channel within this of it.
constexpr int ROW_COLOUR_TOLERANCE = 16;

enum class Stroker { Ours, Qt };

enum class Keys { Across, Up };

// A W x H plot whose axis rect fills the widget, without axes or grid, holding one curve of
// `values` at the keys 0, 1, 2, ... (across the plot, or up it) in a view of 0..100: only the
// curve is drawn.
class Canvas {
public:
    Canvas(const QVector<double>& values, Stroker stroker, Keys keyAxis = Keys::Across)
    {
        plot_.resize(W, H);
        plot_.axisRect()->setAutoMargins(QCP::msNone);
        plot_.axisRect()->setMargins(QMargins(0, 0, 0, 0));
        for (QCPAxis* axis : {plot_.xAxis, plot_.yAxis}) {
            axis->setVisible(false);
            axis->grid()->setVisible(false);
        }
        QCPAxis* keys = keyAxis == Keys::Across ? plot_.xAxis : plot_.yAxis;
        QCPAxis* view = keyAxis == Keys::Across ? plot_.yAxis : plot_.xAxis;
        curve_ = stroker == Stroker::Ours ? new TrendCurve(keys, view) : plot_.addGraph(keys, view);
        QVector<double> at(values.size());
        for (int i = 0; i < at.size(); ++i)
            at[i] = i;
        curve_->setData(at, values, true);
        keys->setRange(0, values.size() - 1);
        view->setRange(0, 100);
    }

    // The plot drawn with `pen` on a target of `ratio` device pixels per pixel, as a screen
    // scaled by that ratio shows it, by a painter that `setUp` may turn or switch to vector mode.
    QImage draw(const QPen& pen, qreal ratio = 1,
                const std::function<void(QCPPainter&)>& setUp = {})
    {
        curve_->setPen(pen);
        QImage image(qRound(W * ratio), qRound(H * ratio), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);  // a turned plot leaves the corners
        QCPPainter painter(&image);
        if (setUp)
            setUp(painter);
        plot_.toPainter(&painter, W, H);
        painter.end();
        return image;
    }

    // Where a sample's point lands on a target drawn by `draw` (which lays the plot out), in
    // device pixels; antialiased curves are drawn half a pixel in.
    QPointF devicePoint(double key, double value, qreal ratio) const
    {
        return QPointF(plot_.xAxis->coordToPixel(key) + 0.5,
                       plot_.yAxis->coordToPixel(value) + 0.5)
               * ratio;
    }

private:
    QCustomPlot plot_;
    QCPGraph* curve_ = nullptr;
};

QPen pen(int width, Qt::PenStyle style = Qt::SolidLine, const QColor& colour = Qt::black)
{
    QPen p(colour);
    p.setWidth(width);
    p.setStyle(style);
    p.setCosmetic(true);
    return p;
}

QVector<double> flat(int points, double value = 50.3) { return QVector<double>(points, value); }

// A slow sine with noise of `noise` peak to peak, optionally missing across the middle fifth.
QVector<double> noisySine(int points, double noise, bool gap = false)
{
    QVector<double> values(points);
    quint32 seed = 7;
    for (int i = 0; i < points; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double n = ((seed >> 8) / double(1u << 24) - 0.5) * noise;
        const bool missing = gap && i > points * 2 / 5 && i < points * 3 / 5;
        values[i] = missing ? qQNaN() : 50.0 + 35.0 * std::sin(i / 2000.0) + n;
    }
    return values;
}

// How much of `colour` a pixel on white carries: 0 for white, 1 for the colour itself.
double inkOf(QRgb pixel, const QColor& colour)
{
    const int full = (255 - colour.red()) + (255 - colour.green()) + (255 - colour.blue());
    const int here = (255 - qRed(pixel)) + (255 - qGreen(pixel)) + (255 - qBlue(pixel));
    return double(here) / full;
}

// Ink in device column x: the thickness in device pixels of a line of `colour` across it.
double thicknessAt(const QImage& img, int x, const QColor& colour = Qt::black)
{
    double ink = 0;
    for (int y = 0; y < img.height(); ++y)
        ink += inkOf(img.pixel(x, y), colour);
    return ink;
}

double totalInk(const QImage& img, const QColor& colour)
{
    double ink = 0;
    for (int x = 0; x < img.width(); ++x)
        ink += thicknessAt(img, x, colour);
    return ink;
}

bool isColour(QRgb pixel, const QColor& colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance
           && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Whether a pixel in `point`'s device pixel row, give or take one, and within about a pixel of
// its column (adaptive sampling moves a sample inside its pixel) is in `colour`.
bool inkedNear(const QImage& img, QPointF point, qreal ratio, const QColor& colour)
{
    const int reach = qCeil(2 * ratio);
    for (int x = int(point.x()) - reach; x <= int(point.x()) + reach; ++x) {
        for (int y = int(point.y()) - 1; y <= int(point.y()) + 1; ++y) {
            if (isColour(img.pixel(x, y), colour, ROW_COLOUR_TOLERANCE))
                return true;
        }
    }
    return false;
}

// Dark runs along the line's row band: 1 for a solid line, many for a dashed one.
int runsAlong(const QImage& img)
{
    int runs = 0;
    bool inRun = false;
    for (int x = 20; x < W - 20; ++x) {
        const bool dark = thicknessAt(img, x) > 0.5;
        runs += dark && !inRun;
        inRun = dark;
    }
    return runs;
}

// A horizontal dashed line's pattern as drawn, in device pixels: the mean length of one repeat
// of the pattern (`dashesPerRepeat` dashes) and the inked length in it.
struct DrawnPattern {
    double period = 0;
    double inked = 0;
};

DrawnPattern measurePattern(const QImage& img, const QColor& colour, int dashesPerRepeat)
{
    std::vector<double> ink(img.width());
    for (int x = 0; x < img.width(); ++x)
        ink[x] = thicknessAt(img, x, colour);
    // The line's thickness: the median over inked columns, whatever a join adds or an end lacks.
    std::vector<double> inkedColumns;
    const double most = *std::max_element(ink.begin(), ink.end());
    std::copy_if(ink.begin(), ink.end(), std::back_inserter(inkedColumns),
                 [&](double v) { return v > most / 4; });
    const auto middle = inkedColumns.begin() + inkedColumns.size() / 2;
    std::nth_element(inkedColumns.begin(), middle, inkedColumns.end());
    const double thickness = *middle;
    // Starts of dashes away from the line's ends.
    std::vector<int> starts;
    const int margin = img.width() / 20;
    for (int x = margin; x < img.width() - margin; ++x) {
        if (ink[x] > thickness / 2 && ink[x - 1] <= thickness / 2)
            starts.push_back(x);
    }
    DrawnPattern p;
    const int repeats = (static_cast<int>(starts.size()) - 1) / dashesPerRepeat;
    if (repeats < 3)
        return p;
    const int first = starts.front();
    const int last = starts[repeats * dashesPerRepeat];
    p.period = double(last - first) / repeats;
    double inked = 0;
    for (int x = first; x < last; ++x)
        inked += ink[x] / thickness;
    p.inked = inked / repeats;
    return p;
}

std::string penName(const QPen& p, qreal ratio)
{
    return "style " + std::to_string(p.style()) + ", width " + std::to_string(p.width())
           + ", ratio " + std::to_string(ratio);
}

}  // namespace

TEST(TrendCurve, TwoPixelLinesAreTwoPixelsThickSparseOrDense)
{
    for (int points : {40, 4000}) {
        Canvas canvas(flat(points), Stroker::Ours);
        const QImage thin = canvas.draw(pen(1));
        const QImage wide = canvas.draw(pen(2));
        // Qt's antialiased 1-pixel lines carry 0.8 to 1 pixel of ink; a 2-pixel line about two.
        const double one = thicknessAt(thin, W / 2);
        const double two = thicknessAt(wide, W / 2);
        EXPECT_NEAR(one, 0.9, 0.15) << points;
        EXPECT_NEAR(two, 2.0, 0.3) << points;
        EXPECT_EQ(runsAlong(wide), 1) << points;
    }
    Canvas dense(flat(4000), Stroker::Ours);
    EXPECT_NEAR(thicknessAt(dense.draw(pen(4)), W / 2), 4.0, 0.7);
}

TEST(TrendCurve, DashedLinesHaveGapsSparseOrDense)
{
    for (int points : {40, 4000}) {
        Canvas canvas(flat(points), Stroker::Ours);
        for (Qt::PenStyle style : {Qt::DashLine, Qt::DotLine, Qt::DashDotLine}) {
            const QImage img = canvas.draw(pen(2, style));
            EXPECT_GT(runsAlong(img), 20) << points << " style " << style;
        }
    }
}

TEST(TrendCurve, NoPenDrawsNothing)
{
    Canvas canvas(flat(40), Stroker::Ours);
    EXPECT_EQ(runsAlong(canvas.draw(pen(2, Qt::NoPen))), 0);
}

TEST(TrendCurve, DenseTwoPixelLinesLookLikeTheStrokedOnesAtEveryScale)
{
    struct Case {
        int points;
        double noise;  // peak to peak, of 0..100
        bool gap;      // a run of missing values across the middle fifth
    };
    const Case cases[] = {
        {20000, 6.0, false}, {43201, 6.0, false}, {7777, 20.0, false},
        {43201, 0.0, false}, {20000, 6.0, true},
    };
    for (const Case& c : cases) {
        const QVector<double> values = noisySine(c.points, c.noise, c.gap);
        Canvas ours(values, Stroker::Ours);
        Canvas qt(values, Stroker::Qt);
        for (qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
            const QImage drawn = ours.draw(pen(2), ratio);
            const QImage stroked = qt.draw(pen(2), ratio);
            int inked = 0, differing = 0;
            double inkDrawn = 0, inkStroked = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const int a = 255 - qGray(drawn.pixel(x, y));
                    const int b = 255 - qGray(stroked.pixel(x, y));
                    inked += b > 0;
                    differing += std::abs(a - b) > 96;
                    inkDrawn += a;
                    inkStroked += b;
                }
            }
            const std::string name = std::to_string(c.points) + " points, noise "
                                     + std::to_string(int(c.noise)) + (c.gap ? ", gap" : "")
                                     + ", ratio " + std::to_string(ratio);
            // Only edge pixels' antialiasing differs: fewer than one inked pixel in eight, and
            // about as much ink.
            EXPECT_LT(differing, inked / 8) << name;
            EXPECT_NEAR(inkDrawn / inkStroked, 1.0, 0.2) << name;
            if (c.gap) {
                const int middle = drawn.width() / 2;
                EXPECT_EQ(thicknessAt(drawn, middle), 0.0) << name;
                EXPECT_GT(thicknessAt(drawn, middle - drawn.width() / 8), 1.5) << name;
            }
        }
    }
}

TEST(TrendCurve, TurnedPlotsAndVectorOutputGetQtsOwnStroke)
{
    // Columns are pixel columns of a horizontal key axis on an upright raster target.
    const QVector<double> values = noisySine(DAY_HALF_POINTS, 20.0);
    const QPen dashed = pen(2, Qt::DashLine, QColor(ROW_COLOUR));
    struct Case {
        const char* what;
        Keys keys;
        std::function<void(QCPPainter&)> setUp;
    };
    const Case cases[] = {
        {"keys up the plot", Keys::Up, {}},
        {"turned painter", Keys::Across,
         [](QCPPainter& painter) {
             painter.translate(W / 2, H / 2);
             painter.rotate(30);
             painter.translate(-W / 2, -H / 2);
         }},
        {"vector output", Keys::Across,
         [](QCPPainter& painter) { painter.setMode(QCPPainter::pmVectorized); }},
    };
    for (const Case& c : cases) {
        Canvas ours(values, Stroker::Ours, c.keys);
        Canvas qt(values, Stroker::Qt, c.keys);
        EXPECT_TRUE(ours.draw(dashed, 1, c.setUp) == qt.draw(dashed, 1, c.setUp)) << c.what;
    }
}

TEST(TrendCurve, DenseTwoPixelLineKeepsTheRowColourOnScaledScreens)
{
    const QColor colour(ROW_COLOUR);
    Canvas flatLine(flat(DAY_HALF_POINTS), Stroker::Ours);
    const QVector<double> noisy = noisySine(DAY_HALF_POINTS, 20.0);
    Canvas ours(noisy, Stroker::Ours);
    Canvas qt(noisy, Stroker::Qt);
    for (qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        const QImage img = flatLine.draw(pen(2, Qt::SolidLine, colour), ratio);
        QRgb darkest = qRgb(255, 255, 255);
        for (int y = 0; y < img.height(); ++y) {
            const QRgb p = img.pixel(img.width() / 2, y);
            if (qGray(p) < qGray(darkest))
                darkest = p;
        }
        EXPECT_TRUE(isColour(darkest, colour, ROW_COLOUR_TOLERANCE))
            << "ratio " << ratio << ": darkest " << QColor(darkest).name().toStdString();

        const double ink = totalInk(ours.draw(pen(2, Qt::SolidLine, colour), ratio), colour);
        const double stroked = totalInk(qt.draw(pen(2, Qt::SolidLine, colour), ratio), colour);
        EXPECT_GE(ink / stroked, 0.8) << "ratio " << ratio;
        EXPECT_LE(ink / stroked, 1.25) << "ratio " << ratio;
    }
}

TEST(TrendCurve, DenseLinesOfEveryPenKeepEverySpikeAtFullHeight)
{
    // Twelve hours of one-second samples on a flat line, with 40 one-sample spikes up and down
    // of several heights (in view units of 0..100, the plot being 200 pixels high).
    constexpr double BASE = 50.0;
    constexpr double HEIGHTS[] = {3.0, 8.0, 20.0, 40.0};
    constexpr int SPIKES = 40;
    QVector<double> values = flat(DAY_HALF_POINTS, BASE);
    std::vector<int> at;
    for (int k = 0; k < SPIKES; ++k) {
        at.push_back(600 + k * (DAY_HALF_POINTS - 1200) / SPIKES);
        values[at.back()] = BASE + (k % 2 ? -1 : 1) * HEIGHTS[(k / 2) % 4];
    }
    const QColor colour(ROW_COLOUR);
    Canvas canvas(values, Stroker::Ours);
    for (qreal ratio : {1.0, 2.0}) {
        for (Qt::PenStyle style : {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                   Qt::DashDotDotLine}) {
            for (int width : {1, 2, 4}) {
                const QPen p = pen(width, style, colour);
                const QImage img = canvas.draw(p, ratio);
                int shown = 0;
                std::string missing;
                for (int k = 0; k < SPIKES; ++k) {
                    const bool inked = inkedNear(
                        img, canvas.devicePoint(at[k], values[at[k]], ratio), ratio, colour);
                    shown += inked;
                    if (!inked)
                        missing += " " + std::to_string(k);
                }
                EXPECT_EQ(shown, SPIKES) << penName(p, ratio) << ", missing" << missing;
            }
        }
    }
}

TEST(TrendCurve, DenseDashesHaveThePeriodAndDutyOfTheSparseOnes)
{
    const QColor colour(ROW_COLOUR);
    Canvas dense(flat(DAY_HALF_POINTS), Stroker::Ours);
    Canvas sparse(flat(40), Stroker::Ours);
    Canvas qt(flat(40), Stroker::Qt);
    for (qreal ratio : {1.0, 2.0}) {
        for (Qt::PenStyle style : {Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                   Qt::DashDotDotLine}) {
            for (int width : {1, 2, 4}) {
                const QPen p = pen(width, style, colour);
                const int dashes = p.dashPattern().size() / 2;
                const DrawnPattern d = measurePattern(dense.draw(p, ratio), colour, dashes);
                const DrawnPattern s = measurePattern(sparse.draw(p, ratio), colour, dashes);
                const DrawnPattern q = measurePattern(qt.draw(p, ratio), colour, dashes);
                const std::string name = penName(p, ratio);
                ASSERT_GT(q.period, 0) << name;
                EXPECT_NEAR(s.period, q.period, 1.0) << name << " sparse against Qt's pen";
                EXPECT_NEAR(s.inked, q.inked, 1.0) << name << " sparse against Qt's pen";
                EXPECT_NEAR(d.period, s.period, 1.0) << name << " dense against sparse";
                EXPECT_NEAR(d.inked, s.inked, 1.0) << name << " dense against sparse";
            }
        }
    }
}

namespace {

// `spans` filled on white as the plot fills them: antialiased as they are, or split into whole
// rows (cut a little beyond the image) and their ends.
QImage fillSpans(const QVector<QRectF>& spans, bool split)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(ROW_COLOUR));
    painter.setRenderHint(QPainter::Antialiasing);
    if (split) {
        QVector<QRect> whole;
        QVector<QRectF> ends;
        split_whole_rows(spans, -3, H + 3, whole, ends);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawRects(whole);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRects(ends);
    } else {
        painter.drawRects(spans);
    }
    return image;
}

int pixelsDiffering(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += !isColour(a.pixel(x, y), QColor(b.pixel(x, y)), 1);
    }
    return differing;
}

}  // namespace

TEST(DenseColumns, SplitSpansFillExactlyTheSpans)
{
    // Column spans as a curve gives them: runs of adjacent columns whose tops and bottoms jump
    // about, gaps between dashes, a second run going back over a column of the first, spans
    // under two pixels, and spans reaching far beyond the rows drawn.
    QVector<QRectF> spans;
    quint32 seed = 11;
    const auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1u << 24);
    };
    for (int x = 0; x < W; ++x) {
        if (x % 37 > 30)
            continue;
        const double middle = H / 2 + 60 * std::sin(x / 25.0);
        const double top = middle - (x % 53 == 0 ? 1e4 : 70 * random());
        const double bottom = x % 41 == 0 ? top + 1.5 * random() : middle + 70 * random();
        spans.append(QRectF(x, top, 1, bottom - top));
    }
    spans.append(QRectF(120, 30.25, 1, 40));  // a later run back over columns 120 and 121
    spans.append(QRectF(121, 20.75, 1, 3));

    EXPECT_EQ(pixelsDiffering(fillSpans(spans, true), fillSpans(spans, false)), 0);
}

TEST(DenseColumns, WholeRowsOfAFlatBandAreJoinedAcrossColumns)
{
    QVector<QRectF> band;
    for (int x = 10; x < 310; ++x)
        band.append(QRectF(x, 50.4 + (x % 2) * 0.3, 1, 20));
    QVector<QRect> whole;
    QVector<QRectF> ends;
    split_whole_rows(band, 0, H, whole, ends);

    EXPECT_LE(whole.size(), 3);
    EXPECT_EQ(pixelsDiffering(fillSpans(band, true), fillSpans(band, false)), 0);
}
