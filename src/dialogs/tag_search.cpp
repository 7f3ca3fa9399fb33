#include "dialogs/tag_search.h"

#include "support/text_format.h"

#include <QStringView>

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

namespace {

// Appends `slice` lower-cased to `out`. Most labels are ASCII, which is lower-cased here at a
// fraction of the cost of the general rule; a slice with other characters takes that rule.
void appendLowerCased(QString& out, QStringView slice)
{
    const int first = out.size();
    out.resize(first + slice.size());
    QChar* to = out.data() + first;
    for (int i = 0; i < slice.size(); ++i) {
        const ushort c = slice[i].unicode();
        if (c >= 0x80) {
            out.resize(first);
            out += slice.toString().toLower();
            return;
        }
        to[i] = QChar(c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c);
    }
}

// Whether the lower-cased `text` contains `needle` (lower-cased), lower-casing a slice at a time;
// each slice is searched together with the end of the one before, so a match across the seam is
// found. A slice never ends between the halves of a surrogate pair, and lower-casing maps each
// character on its own, so the slices lower-cased give the text lower-cased.
bool lowerCasedContains(const QString& text, const QString& needle)
{
    if (needle.isEmpty())
        return true;
    const int overlap = needle.size() - 1;
    QString window;
    window.reserve(overlap + SEARCH_SLICE_CHARS);
    for (int start = 0; start < text.size();) {
        int end = std::min(text.size(), start + SEARCH_SLICE_CHARS);
        if (end < text.size() && text.at(end - 1).isHighSurrogate())
            --end;
        window.remove(0, std::max(0, window.size() - overlap));
        appendLowerCased(window, QStringView(text).mid(start, end - start));
        if (window.contains(needle))
            return true;
        start = end;
    }
    return false;
}

}  // namespace

void TagSearch::insert(int row, const QStringList& labels)
{
    std::vector<Row> added;
    added.reserve(static_cast<std::size_t>(labels.size()));
    for (const QString& label : labels) {
        if (label.size() > FOLDED_LABEL_MAX_CHARS)
            added.push_back(Row{label, false, true});
        else
            added.push_back(Row{label.toLower(), true, true});
    }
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
        const bool shown =
            row.folded ? row.text.contains(needle) : lowerCasedContains(row.text, needle);
        if (shown != row.shown) {
            row.shown = shown;
            changed.push_back(static_cast<int>(i));
        }
    }
    return changed;
}

}  // namespace taglist
