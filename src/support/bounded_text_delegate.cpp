/*
 * Wraps each QStyledItemDelegate override in slot_guard, and hands the base class an already
 * shortened string whenever the cell value is a string.
 */
#include "support/bounded_text_delegate.h"

#include "shims/slot_guard.h"
#include "support/text_format.h"

QString BoundedTextDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    return slot_guard::value_guarded(QString(), [&] {
        // Cut before the base class copies the text to replace its line breaks.
        if (value.userType() != QMetaType::QString)
            return QStyledItemDelegate::displayText(value, locale);
        return QStyledItemDelegate::displayText(
            textfmt::textStart(value.toString(), textfmt::SHOWN_TEXT_MAX_CHARS, false), locale);
    });
}

void BoundedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    slot_guard::run_guarded([&] { QStyledItemDelegate::paint(painter, option, index); });
}

QSize BoundedTextDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // On an error the view gets QSize(), an invalid size, instead of a measured one.
    return slot_guard::value_guarded(QSize(),
                                     [&] { return QStyledItemDelegate::sizeHint(option, index); });
}
