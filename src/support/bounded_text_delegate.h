#pragma once

// Draws a long cell text in part. A description read from a screenshot file may be megabytes
// long, and laying all of it out on every repaint would stall the window; no column is wide
// enough to show more than the start anyway. The cell keeps its whole text (copying the cell
// copies all of it): only what is drawn and measured is cut.
//
// Qt calls these while it paints the view, through its own code, which an error must not
// unwind (the view's painter would stay open): each catches its own errors, reports them, and
// gives Qt an empty result.

#include <QStyledItemDelegate>

class BoundedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A text's first textfmt::SHOWN_TEXT_MAX_CHARS characters and "…" when it is longer.
    QString displayText(const QVariant& value, const QLocale& locale) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
