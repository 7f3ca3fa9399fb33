#pragma once

#include "dialogs/tag_search.h"

#include <QObject>
#include <QString>

#include <vector>

class QListWidget;

namespace taglist {

// Filters a QListWidget of tag labels by a search text at the cost of a plain list, for lists
// of hundreds of thousands of tags. It gives the list uniform row sizes, so that neither showing
// nor filtering it measures the text of every entry; it follows the list's rows as they are
// added, taken and cleared (labels lower-cased as TagSearch does), and the rows of takeRows
// and appendRows as one change; and a search touches only the rows whose visibility changes.
// Entries are hidden and shown, never removed; selections stay as they are. Rows that arrive are
// visible whatever the last search text was.
// Assumes the entries' texts do not change and the list is never sorted or reordered in place.
// Its owner destroys it before the list: the list's model announces a reset while the list is
// being destroyed, when the list can no longer be read.
class TagListFilter : public QObject {
public:
    explicit TagListFilter(QListWidget* list);

    void search(const QString& text);

    // Takes `rows` (ascending, each once) out of the list at the cost of about one pass at most
    // (tag_list_rows.h), and follows it as one change: the rows that stay keep their visibility.
    void takeRows(const std::vector<int>& rows);
    // Appends `labels` to the list, followed as one change without reading them back.
    void appendRows(const QStringList& labels);

private:
    void readAllRows();
    void readRows(int first, int last);

    QListWidget* list_;
    TagSearch search_;
    bool inBatch_ = false;  // inside takeRows or appendRows, which follow the rows themselves
};

}  // namespace taglist
