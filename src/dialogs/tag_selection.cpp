/*
 * Implements the selection dialog's widget-free rules: catalogue look-ups by name, turning row
 * texts into the dialog's result, flagging duplicate rows and picking their colour. The functions
 * take the catalogue or the row texts as arguments and share no state.
 */
#include "dialogs/tag_selection.h"

#include "dialogs/dialog_constants.h"
#include "support/text_format.h"

namespace dialogs {

TagsByName::TagsByName(const std::vector<vontrel::TagInfo>& catalogue) : catalogue_(catalogue)
{
    for (const auto& tag : catalogue)
        exact_.insert(tag.tag_name, &tag);
}

const vontrel::TagInfo* TagsByName::find(const QString& name) const
{
    if (const vontrel::TagInfo* tag = exact_.value(name, nullptr))
        return tag;
    // The second pass over catalogue_ happens at the first miss, so the catalogue must still be
    // the same one then.
    if (!stripped_) {
        stripped_.emplace();
        for (const auto& tag : catalogue_)
            stripped_->insert(tag.tag_name.trimmed(), &tag);
    }
    // " P1 " finds a record named "P1  ", since both sides are trimmed.
    return stripped_->value(name.trimmed(), nullptr);
}

SelectedSignals selectedSignalsFromRows(const QStringList& rowTexts,
                                        const std::vector<vontrel::TagInfo>& catalogue)
{
    QHash<qint64, const vontrel::TagInfo*> byId;
    // A repeated id keeps the later record.
    for (const auto& tag : catalogue)
        byId.insert(tag.tag_id, &tag);

    SelectedSignals selected;
    selected.reserve(static_cast<std::size_t>(rowTexts.size()));
    for (const QString& text : rowTexts) {
        const auto id = textfmt::tagIdFromLabel(text.trimmed());
        // No id, or an id missing from byId, both give nullopt, so the result keeps one entry per
        // row.
        const vontrel::TagInfo* tag = id ? byId.value(*id, nullptr) : nullptr;
        if (tag)
            selected.push_back(SelectedSignal{tag->tag_id, tag->tag_name, tag->desc()});
        else
            selected.push_back(std::nullopt);
    }
    return selected;
}

std::vector<bool> duplicateRows(const QStringList& rowTexts)
{
    // Two passes: the first counts each stripped text, the second marks a row when its count
    // exceeds one. Rows "A", " A", "" give true, true, false.
    QHash<QString, int> occurrences;
    for (const QString& text : rowTexts) {
        const QString stripped = text.trimmed();
        if (!stripped.isEmpty())
            ++occurrences[stripped];
    }
    std::vector<bool> duplicate;
    duplicate.reserve(static_cast<std::size_t>(rowTexts.size()));
    for (const QString& text : rowTexts) {
        const QString stripped = text.trimmed();
        duplicate.push_back(!stripped.isEmpty() && occurrences.value(stripped) > 1);
    }
    return duplicate;
}

QColor duplicateColorFor(const QColor& base)
{
    // Compares the base colour's HSL lightness against kLightBaseFrom and picks one of two fixed
    // colours.
    return QColor(base.lightness() < kLightBaseFrom ? kDuplicateOnDark : kDuplicateOnLight);
}

}  // namespace dialogs
