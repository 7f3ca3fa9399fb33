/*
 * Keeps a TagSearch in step with the rows of a QListWidget and turns each search into setRowHidden
 * calls on only the rows whose state flips. The list model's insert, remove and reset signals feed
 * search_ while inBatch_ is false. takeRows and appendRows raise inBatch_ around their own list
 * changes and then update search_ themselves, so a batch is neither read back row by row nor
 * counted twice.
 */
#include "dialogs/tag_list_filter.h"

#include "dialogs/tag_list_rows.h"
#include "shims/slot_guard.h"

#include <QListWidget>
#include <QScopedValueRollback>

namespace taglist {

TagListFilter::TagListFilter(QListWidget* list) : list_(list)
{
    list->setUniformItemSizes(true);
    const QAbstractItemModel* model = list->model();
    slot_guard::connect(model, &QAbstractItemModel::rowsInserted, this,
                        [this](const QModelIndex&, int first, int last) {
                            if (!inBatch_)
                                readRows(first, last);
                        });
    slot_guard::connect(model, &QAbstractItemModel::rowsRemoved, this,
                        [this](const QModelIndex&, int first, int last) {
                            // Rows 3..5 removed gives remove(3, 3).
                            if (!inBatch_)
                                search_.remove(first, last - first + 1);
                        });
    // QListWidget::clear() resets the model, and the view forgets every hidden row.
    slot_guard::connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (!inBatch_)
            readAllRows();
    });
    readAllRows();
}

void TagListFilter::search(const QString& text)
{
    // A search that changes no row's state makes no view call at all.
    for (const int row : search_.apply(text))
        list_->setRowHidden(row, !search_.isShown(row));
}

void TagListFilter::takeRows(const std::vector<int>& rows)
{
    const TakenBy how = [&] {
        // The rollback puts inBatch_ back to false when the lambda returns, even if the take
        // throws, and before search_ is touched below.
        const QScopedValueRollback<bool> batch(inBatch_, true);
        // hiddenCount is read here, while search_ still holds the rows being taken.
        return taglist::takeRows(list_, rows, search_.hiddenCount());
    }();
    search_.remove(rows);
    // A refill cleared the list, so the view lost every hidden flag; rows that search_ still marks
    // hidden, now at their new indexes, are hidden again.
    if (how == TakenBy::Refill)
        for (int row = 0; row < search_.count(); ++row)
            if (!search_.isShown(row))
                list_->setRowHidden(row, true);
}

void TagListFilter::appendRows(const QStringList& labels)
{
    {
        const QScopedValueRollback<bool> batch(inBatch_, true);
        list_->addItems(labels);
    }
    // search_.count() equals the list's old row count, so the labels are appended at the same end.
    search_.insert(search_.count(), labels);
}

void TagListFilter::readAllRows()
{
    search_.clear();
    // On an empty list this is readRows(0, -1), which reads nothing.
    readRows(0, list_->count() - 1);
}

void TagListFilter::readRows(int first, int last)
{
    QStringList labels;
    labels.reserve(last - first + 1);
    for (int row = first; row <= last; ++row)
        labels << list_->item(row)->text();
    search_.insert(first, labels);
}

}  // namespace taglist
