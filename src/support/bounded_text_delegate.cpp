#include "support/bounded_text_delegate.h"

#include "support/text_format.h"

QString BoundedTextDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // Cut before the base class copies the text to replace its line breaks.
    if (value.userType() != QMetaType::QString)
        return QStyledItemDelegate::displayText(value, locale);
    return QStyledItemDelegate::displayText(
        textfmt::textStart(value.toString(), textfmt::SHOWN_TEXT_MAX_CHARS, false), locale);
}
