#pragma once

#include "vontrel/tag.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the tag selection dialog's list and the export tab's tag list share, apart from any
// widget: the tag labels they show and the search that hides and shows them.
namespace taglist {

// "<id>: <name> (<desc>)", the description being the "desc" entry or empty text.
QString tagLabelOf(const vontrel::TagInfo& tag);

// The tag labels of the catalogue, in catalogue order.
QStringList catalogueLabels(const std::vector<vontrel::TagInfo>& catalogue);

// Labels up to this length are lower-cased once, when their row arrives, and the copy is kept;
// longer ones (descriptions of megabytes occur) are lower-cased slice by slice at each search,
// so that none is copied whole: a search reads such a label once.
constexpr int FOLDED_LABEL_MAX_CHARS = 65536;
constexpr int SEARCH_SLICE_CHARS = 16384;

// The search over a list's rows: a row is shown when its lower-cased label contains the
// lower-cased search text (the empty text shows every row). Each row remembers whether it is
// shown, so that a search hands back only the rows whose visibility it changes. Rows arrive
// shown.
class TagSearch {
public:
    void insert(int row, const QStringList& labels);
    void remove(int row, int count);
    // Removes `rows` (ascending, each once) in one pass; the others keep their order and state.
    void remove(const std::vector<int>& rows);
    void clear();

    int count() const { return static_cast<int>(rows_.size()); }
    bool isShown(int row) const { return rows_[static_cast<std::size_t>(row)].shown; }
    int hiddenCount() const;

    // Applies the search text; returns the rows it has shown or hidden, in ascending order.
    std::vector<int> apply(const QString& searchText);

private:
    struct Row {
        QString text;         // the label lower-cased, or a long label as it is
        bool folded = true;   // text is lower-cased
        bool shown = true;
    };
    std::vector<Row> rows_;
};

}  // namespace taglist
