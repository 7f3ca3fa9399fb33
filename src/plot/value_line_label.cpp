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
    setTextFormat(Qt::RichText);
    square_.setText(QStringLiteral("\u25A0"));
    for (QStaticText* run : {&square_, &middle_}) {
        run->setTextFormat(Qt::PlainText);
        run->setPerformanceHint(QStaticText::AggressiveCaching);
    }
}

void ValueLineLabel::setLine(const floating_pad::ValueLine& line)
{
    if (line == line_ && !text().isEmpty())
        return;
    const bool newName = line.name != line_.name || text().isEmpty();
    line_ = line;
    setText(floating_pad::rich_text(line_));
    if (newName)
        middle_.setText(QLatin1Char(' ') + line_.name + QStringLiteral(": "));
    measure(newName);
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
        middle_.prepare(QTransform(), font());
    }
    const QFontMetrics normal(font());
    const QFontMetrics bold(boldFont());
    valueWidth_ = bold.horizontalAdvance(line_.value);
    const QSize size(qCeil(square_.size().width() + middle_.size().width()) + valueWidth_,
                     std::max(normal.height(), bold.height()));
    if (size != textSize_) {
        textSize_ = size;
        updateGeometry();
    }
    update();
}

QSize ValueLineLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return textSize_ + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ValueLineLabel::minimumSizeHint() const { return sizeHint(); }

void ValueLineLabel::paintEvent(QPaintEvent*)
{
    slot_guard::run_guarded([&] {
        QPainter painter(this);
        const QRect area = contentsRect();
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
        painter.drawText(QRectF(at, QSizeF(valueWidth_, textSize_.height())),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line_.value);
    });
}

void ValueLineLabel::changeEvent(QEvent* event)
{
    slot_guard::run_guarded([&] {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            measure(true);
    });
}
