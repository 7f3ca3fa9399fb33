#include "dialogs/tag_search.h"

#include "support/text_format.h"

#include <algorithm>
#include <iterator>

namespace taglist {

QString tagLabelOf(const vontrel::TagInfo& tag)
{
    return textfmt::tagLabel(tag.tag_id, tag.tag_name, tag.desc());
}

QStringList catalogueLabels(const std::vector<vontrel::TagInfo>& catalogue)
{
    QStringList labels;
    labels.reserve(static_cast<int>(catalogue.size()));
    for (const auto& tag : catalogue)
        labels << tagLabelOf(tag);
    return labels;
}

void TagSearch::insert(int row, const QStringList& labels)
{
    std::vector<Row> added;
    added.reserve(static_cast<std::size_t>(labels.size()));
    for (const QString& label : labels)
        added.push_back(Row{label.toLower(), true});
    rows_.insert(rows_.begin() + row, std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
}

void TagSearch::remove(int row, int count)
{
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
}

void TagSearch::remove(const std::vector<int>& rows)
{
    auto next = rows.begin();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (next != rows.end() && static_cast<std::size_t>(*next) == i) {
            ++next;
            continue;
        }
        if (kept != i)
            rows_[kept] = std::move(rows_[i]);
        ++kept;
    }
    rows_.resize(kept);
}

void TagSearch::clear() { rows_.clear(); }

int TagSearch::hiddenCount() const
{
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return !row.shown; }));
}

std::vector<int> TagSearch::apply(const QString& searchText)
{
    const QString needle = searchText.toLower();
    std::vector<int> changed;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        const bool shown = row.folded.contains(needle);
        if (shown != row.shown) {
            row.shown = shown;
            changed.push_back(static_cast<int>(i));
        }
    }
    return changed;
}

}  // namespace taglist
