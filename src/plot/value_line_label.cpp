/*
 * Draws one value line as three runs (a square in the line's colour, " name: " in the normal font,
 * and the value in bold) instead of letting QLabel lay out its rich text. setLine and
 * setWidthLimit lead to measure, which prepares the cached static texts again only when the name
 * or font changed and then has fitName elide the name so the value stays within the width limit.
 * The resulting textSize_ feeds sizeHint, and paintEvent draws the runs side by side from the
 * stored widths.
 */
#include "plot/value_line_label.h"

#include "plot/plot_constants.h"
#include "shims/slot_guard.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QtMath>

#include <algorithm>

ValueLineLabel::ValueLineLabel(QWidget* parent) : QLabel(parent)
{
    // Rich text is still set so that text() keeps the line's rich form; the overridden paintEvent
    // does the drawing.
    setTextFormat(Qt::RichText);
    square_.setText(QStringLiteral("\u25A0"));
    for (QStaticText* run : {&square_, &middle_}) {
        run->setTextFormat(Qt::PlainText);
        run->setPerformanceHint(QStaticText::AggressiveCaching);
    }
}

void ValueLineLabel::setLine(const floating_pad::ValueLine& line)
{
    // An empty text() means no line was set yet, so the first call goes through even when `line`
    // equals the default line_.
    if (line == line_ && !text().isEmpty())
        return;
    // Taken before line_ is overwritten: a new name forces the square and middle runs to be
    // prepared again.
    const bool newName = line.name != line_.name || text().isEmpty();
    line_ = line;
    setText(floating_pad::rich_text(line_));
    measure(newName);
}

void ValueLineLabel::setWidthLimit(int pixels)
{
    if (pixels == widthLimit_)
        return;
    widthLimit_ = pixels;
    // Only the room for the name changes, so fitName alone decides whether to elide or restore it.
    measure(false);
}

QFont ValueLineLabel::boldFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

void ValueLineLabel::measure(bool all)
{
    if (all) {
        square_.prepare(QTransform(), font());
        middle_.setText(QLatin1Char(' ') + line_.name + QStringLiteral(": "));
        middle_.prepare(QTransform(), font());
        // Kept so that fitName can compare the whole name's width with the room even while middle_
        // holds an elided name.
        wholeMiddleWidth_ = middle_.size().width();
        nameShortened_ = false;
        // -1 makes the next fitName recompute even if the room equals the last one.
        middleRoom_ = -1;
    }
    const QFontMetrics normal(font());
    const QFontMetrics bold(boldFont());
    valueWidth_ = bold.horizontalAdvance(line_.value);
    fitName();
    // The square and middle are rounded up together, then the value is added: 7.4 + 60.3 gives 68,
    // and with a value of 40 the width is 108. The height is that of the taller font.
    const QSize size(qCeil(square_.size().width() + middle_.size().width()) + valueWidth_,
                     std::max(normal.height(), bold.height()));
    // updateGeometry runs only on a real size change, so a new value of equal width causes no
    // layout pass.
    if (size != textSize_) {
        textSize_ = size;
        updateGeometry();
    }
    update();
}

void ValueLineLabel::fitName()
{
    const QMargins m = contentsMargins();
    // With no limit set, the room is huge and the whole name fits.
    const int room = widthLimit_ - m.left() - m.right() - qCeil(square_.size().width()) - valueWidth_;
    // The value changes on every cursor move, its width far less often.
    if (room == middleRoom_)
        return;
    middleRoom_ = room;
    const bool shorten = wholeMiddleWidth_ > room;
    // The whole name fits and middle_ already holds it: nothing to prepare.
    if (!shorten && !nameShortened_)
        return;
    const QString separator = QStringLiteral(": ");
    nameShortened_ = shorten;
    if (!shorten) {
        middle_.setText(QLatin1Char(' ') + line_.name + separator);
        middle_.prepare(QTransform(), font());
        return;
    }
    const QFontMetricsF metrics(font());
    // The space and separator keep their full width; only the name is elided into what is left.
    qreal nameRoom =
        room - metrics.horizontalAdvance(QLatin1Char(' ')) - metrics.horizontalAdvance(separator);
    // The run's layout may come out a little wider than the metrics' estimate: once more with
    // the difference taken off.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString name =
            metrics.elidedText(line_.name, Qt::ElideRight, std::max<qreal>(nameRoom, 0));
        middle_.setText(QLatin1Char(' ') + name + separator);
        middle_.prepare(QTransform(), font());
        const qreal excess = middle_.size().width() - room;
        // Stops once the run fits or the name is already empty; after the second attempt the run
        // is kept as it came out.
        if (excess <= 0 || name.isEmpty())
            return;
        // For example, with room 100 and a run 102.5 wide, the second elision gets 2.5 less.
        nameRoom -= excess;
    }
}

QSize ValueLineLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return textSize_ + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Equal to sizeHint so that a layout does not squeeze the runs; the width limit is met by
// shortening the name instead.
QSize ValueLineLabel::minimumSizeHint() const { return sizeHint(); }

void ValueLineLabel::paintEvent(QPaintEvent*)
{
    slot_guard::run_guarded([&] {
        QPainter painter(this);
        const QRect area = contentsRect();
        // Centres the text block vertically in the contents rect and keeps it at the left edge.
        const QPoint origin(area.left(), area.top() + (area.height() - textSize_.height()) / 2);
        QColor textColour = palette().color(foregroundRole());
        if (line_.highlighted) {
            painter.fillRect(QRect(origin, textSize_),
                             QColor(plot_const::FLOATING_HIGHLIGHT_BACKGROUND));
            textColour = QColor(plot_const::FLOATING_HIGHLIGHT_TEXT);
        }
        QPointF at(origin);
        painter.setFont(font());
        painter.setPen(line_.colour);
        painter.drawStaticText(at, square_);
        at.rx() += square_.size().width();
        painter.setPen(textColour);
        painter.drawStaticText(at, middle_);
        at.rx() += middle_.size().width();
        painter.setFont(boldFont());
        // The value is drawn into a box of its measured width, since it changes too often to keep
        // a static text.
        painter.drawText(QRectF(at, QSizeF(valueWidth_, textSize_.height())),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line_.value);
    });
}

void ValueLineLabel::changeEvent(QEvent* event)
{
    slot_guard::run_guarded([&] {
        QLabel::changeEvent(event);
        // Any font or style change makes every cached width stale, so all runs are measured again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            measure(true);
    });
}
