#pragma once

#include "plot/floating_lines.h"

#include <QLabel>
#include <QSize>
#include <QStaticText>

// A label showing one line of the floating value window. text() is the line's rich text, but
// the label draws the line from its parts: QLabel lays rich text out afresh for every size
// query, and with sixteen lines changing on each cursor move that cost a millisecond a move;
// four runs of plain text in two fonts are measured in microseconds.
class ValueLineLabel : public QLabel {
public:
    explicit ValueLineLabel(QWidget* parent = nullptr);

    // Shows `line`; text() becomes rich_text(line).
    void setLine(const floating_pad::ValueLine& line);
    const floating_pad::ValueLine& line() const { return line_; }
    // The widest the label may become, in pixels: a name too long for it is drawn shortened
    // ("…") so that the value stays in view. No limit at first.
    void setWidthLimit(int pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont boldFont() const;
    // Lays the runs out again: all of them after a font or name change, else the value alone.
    void measure(bool all);
    // Puts into the middle run as much of the name as the width limit leaves room for.
    void fitName();

    floating_pad::ValueLine line_;
    // The three runs: the square and " <name>: " change only with the row, so their layout is
    // kept; the value (bold) changes on every cursor move.
    QStaticText square_;
    QStaticText middle_;
    int valueWidth_ = 0;
    QSize textSize_;
    int widthLimit_ = QWIDGETSIZE_MAX;
    qreal wholeMiddleWidth_ = 0;  // of the middle run with the whole name
    int middleRoom_ = -1;         // the room the middle run was fitted to; -1: not yet
    bool nameShortened_ = false;
};
