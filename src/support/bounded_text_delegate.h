#pragma once

// Draws a long cell text in part. A description read from a screenshot file may be megabytes
// long, and laying all of it out on every repaint would stall the window; no column is wide
// enough to show more than the start anyway. The cell keeps its whole text (copying the cell
// copies all of it): only what is drawn and measured is cut.

#include <QStyledItemDelegate>

class BoundedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A text's first textfmt::SHOWN_TEXT_MAX_CHARS characters and "…" when it is longer.
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};
