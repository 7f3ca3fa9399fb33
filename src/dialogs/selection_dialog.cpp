/*
 * A modal dialog for picking tags into a fixed table of kSelectedRows rows. The right-hand list
 * shows catalogue labels, filtered by the search box. A double click or the list's menu writes a
 * label into the current row and moves the selection to the next empty row below. The table's menu
 * moves or clears rows, and every change re-colours rows that share a label. Refresh re-reads the
 * catalogue into the shared TSDBConn::tag_list. OK turns the row texts into selected_signals using
 * that list and accepts; Cancel only rejects.
 */
#include "dialogs/selection_dialog.h"

#include "dialogs/dialog_constants.h"
#include "dialogs/tag_list_filter.h"
#include "dialogs/tag_search.h"
#include "shims/slot_guard.h"
#include "support/bounded_text_delegate.h"
#include "support/program_icon.h"
#include "shared/shared_state.h"
#include "shims/loop_bridge.h"
#include "vontrel/tag.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace dialogs;

namespace {

QString windowTitleFor(const vontrel::ConnSettings& cfg)
{
    // For example, host "localhost", port 5432 and dbname "tsdb_default" give "Choose Signal from
    // TSDB(localhost:5432/tsdb_default)". The final ')' closes the one in the prefix.
    return kPickTitlePrefix + cfg.host + QLatin1Char(':') +
           QString::fromStdString(std::to_string(cfg.port)) + QLatin1Char('/') + cfg.dbname +
           QLatin1Char(')');
}

// The catalogue over a connection of its own, which is closed on return, also on failure.
std::vector<vontrel::TagInfo> readCatalogue(const vontrel::ConnSettings& cfg)
{
    const vontrel::ConnectionPtr connection = vontrel::get_conn(cfg);
    return vontrel::get_all_tags(*connection, false);
}

// A Refresh frees the old catalogue and list into holes between live blocks, which glibc keeps
// resident and fills a little differently each time: at 200 000 tags every Refresh left the
// process up to 1.5 MB larger, on top of some 170 MB of free heap kept from the first. Handing
// the free pages back keeps it at what the catalogue and the list hold.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QPushButton* makeButton(const QString& text, QWidget* parent)
{
    // The button is parented to the dialog, so it is freed along with the dialog.
    auto* button = new QPushButton(text, parent);
    button->setMinimumWidth(kButtonMinWidth);
    return button;
}

}  // namespace

SelectionDialog::SelectionDialog() : QDialog(nullptr)
{
    setWindowTitle(windowTitleFor(TSDBConn::tsdb_cfg));
    setWindowIcon(programIcon(kWindowIconPath));
    resize(kPickWidth, kPickHeight);

    // The row count is fixed here. Neither populating nor inserting ever adds rows, so at most
    // kSelectedRows tags can be picked.
    selected_table = new QTableWidget(kSelectedRows, 1, this);
    selected_table->setHorizontalHeaderLabels({kSelectedHeader});
    selected_table->verticalHeader()->setVisible(true);
    selected_table->horizontalHeader()->setStretchLastSection(true);
    // Rows change only through list picks and the table's context menu, never by typing.
    selected_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    selected_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    selected_table->setSelectionMode(QAbstractItemView::SingleSelection);
    selected_table->setContextMenuPolicy(Qt::CustomContextMenu);
    selected_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Labels may be megabytes long (descriptions from the plant's database): the table and the
    // list lay out only their start.
    selected_table->setItemDelegate(new BoundedTextDelegate(selected_table));

    search_box = new QLineEdit(this);
    search_box->setPlaceholderText(kSearchPlaceholder);

    signal_list = new QListWidget(this);
    signal_list->setContextMenuPolicy(Qt::CustomContextMenu);
    signal_list->setItemDelegate(new BoundedTextDelegate(signal_list));
    signal_filter_ = std::make_unique<taglist::TagListFilter>(signal_list);
    // The list starts from whatever tag_list holds when the dialog is built; construction reads
    // nothing from the database.
    signal_list->addItems(_taginfo_to_list());

    refresh_button = makeButton(kRefreshText, this);
    cancel_button = makeButton(kCancelText, this);
    ok_button = makeButton(kOkText, this);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(search_box);
    auto* right = new QVBoxLayout;
    right->addLayout(searchRow);
    right->addWidget(signal_list, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(selected_table, 1);
    top->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(refresh_button);
    bottom->addWidget(cancel_button);
    bottom->addWidget(ok_button);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(bottom);

    slot_guard::connect(selected_table, &QWidget::customContextMenuRequested, this,
                        &SelectionDialog::show_table_context_menu);
    slot_guard::connect(signal_list, &QWidget::customContextMenuRequested, this,
                        &SelectionDialog::show_signal_list_context_menu);
    slot_guard::connect(signal_list, &QListWidget::itemDoubleClicked, this,
                        &SelectionDialog::insert_signal_to_selected);
    slot_guard::connect(refresh_button, &QPushButton::clicked, this,
                        &SelectionDialog::refresh_tag_list);
    slot_guard::connect(ok_button, &QPushButton::clicked, this,
                        &SelectionDialog::on_ok_button_clicked);
    slot_guard::connect(cancel_button, &QPushButton::clicked, this,
                        &SelectionDialog::on_reset_button_clicked);
    // The filter re-runs on every change of the search text.
    slot_guard::connect(search_box, &QLineEdit::textChanged, this, &SelectionDialog::search);
}

SelectionDialog::~SelectionDialog() = default;

void SelectionDialog::populate_selected_signals(const QStringList& tag_names)
{
    // The name lookup is built once per call, instead of scanning tag_list for each row.
    const TagsByName byName(TSDBConn::tag_list);
    // Names beyond the table's rows are dropped. With fewer names, the remaining rows keep their
    // contents.
    const int count = std::min(static_cast<int>(tag_names.size()), selected_table->rowCount());
    for (int row = 0; row < count; ++row) {
        const QString& name = tag_names.at(row);
        // An empty name leaves its row untouched, and so does a name that is not in the catalogue.
        if (name.isEmpty())
            continue;
        if (const vontrel::TagInfo* tag = byName.find(name))
            selected_table->setItem(row, 0, new QTableWidgetItem(taglist::tagLabelOf(*tag)));
    }
    highlight_duplicates();
}

void SelectionDialog::insert_signal_to_selected(QListWidgetItem* item)
{
    const int current = selected_table->currentRow();
    // currentRow is -1 until a row has been chosen, and then nothing is written.
    if (current < 0 || !item)
        return;
    selected_table->setItem(current, 0, new QTableWidgetItem(item->text()));
    // The search runs only downward from the current row. For example, with current row 3, row 4
    // filled and row 5 empty, row 5 becomes selected. If no row below is empty, the selection
    // stays where it is.
    for (int row = current + 1; row < selected_table->rowCount(); ++row) {
        // Trimming means a row holding only spaces counts as empty.
        if (_row_text(row).trimmed().isEmpty()) {
            selected_table->selectRow(row);
            break;
        }
    }
    highlight_duplicates();
}

void SelectionDialog::show_signal_list_context_menu(const QPoint& pos)
{
    QListWidgetItem* item = signal_list->itemAt(pos);
    if (!item)
        return;
    QMenu menu(this);
    QAction* add = menu.addAction(kAddToSelected);
    // A dismissed menu returns null, which never equals add.
    if (exec_menu(menu, signal_list->viewport()->mapToGlobal(pos)) == add)
        insert_signal_to_selected(item);
}

void SelectionDialog::show_table_context_menu(const QPoint& pos)
{
    const int row = selected_table->indexAt(pos).row();
    // A click below the last row gives -1, and no menu opens.
    if (row < 0)
        return;
    QMenu menu(this);
    QAction* moveUp = menu.addAction(kMoveUp);
    QAction* moveDown = menu.addAction(kMoveDown);
    QAction* clearRow = menu.addAction(kClearRow);
    QAction* chosen = exec_menu(menu, selected_table->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    if (chosen == clearRow) {
        // Clear writes an empty item instead of removing one, so every row still has a cell
        // afterwards.
        selected_table->setItem(row, 0, new QTableWidgetItem(QString()));
    } else if (chosen == moveUp && row > 0) {
        _swap_table_rows(row, row - 1);
        selected_table->selectRow(row - 1);
    } else if (chosen == moveDown && row < selected_table->rowCount() - 1) {
        _swap_table_rows(row, row + 1);
        selected_table->selectRow(row + 1);
    } else {
        return;
    }
    highlight_duplicates();
}

void SelectionDialog::_swap_table_rows(int row1, int row2)
{
    // Both texts are read before either write, because setItem deletes the item it replaces.
    const QString text1 = _row_text(row1);
    const QString text2 = _row_text(row2);
    // Only the text moves; the new items carry no background, and the highlight_duplicates call
    // that follows sets it again.
    selected_table->setItem(row1, 0, new QTableWidgetItem(text2));
    selected_table->setItem(row2, 0, new QTableWidgetItem(text1));
}

void SelectionDialog::search() { signal_filter_->search(search_box->text()); }

void SelectionDialog::refresh_tag_list()
{
    try {
        // tag_list is replaced only once the read returns. A throw leaves the old catalogue and
        // the list as they were.
        TSDBConn::tag_list = readCatalogue(TSDBConn::tsdb_cfg);
        signal_list->clear();
        signal_list->addItems(_taginfo_to_list());
        // The trim runs after the old list items are cleared, so their freed memory is included.
        returnFreedMemory();
    } catch (const std::exception& e) {
        // A failed refresh is only logged; the user sees no box.
        spdlog::error(std::string(kRefreshFailedPrefix) + e.what());
    }
}

void SelectionDialog::on_ok_button_clicked()
{
    // All row texts, including empty ones, are passed in table order.
    selected_signals = selectedSignalsFromRows(_row_texts(), TSDBConn::tag_list);
    accept();
}

void SelectionDialog::on_reset_button_clicked() { reject(); }

void SelectionDialog::highlight_duplicates()
{
    // The colour is chosen from the current palette on each call, so a theme change is picked up
    // at the next edit.
    const QColor duplicateColor =
        duplicateColorFor(selected_table->palette().color(QPalette::Base));
    // _row_texts yields one text per row, so the flags can be indexed by row number.
    const std::vector<bool> duplicate = duplicateRows(_row_texts());
    for (int row = 0; row < selected_table->rowCount(); ++row) {
        QTableWidgetItem* cell = selected_table->item(row, 0);
        // A missing cell gets an empty item with no background, so later reads and colouring
        // always find one.
        if (!cell) {
            cell = new QTableWidgetItem(QString());
            selected_table->setItem(row, 0, cell);
            cell->setData(Qt::BackgroundRole, QVariant());
            continue;
        }
        // Blank rows are never coloured, whatever duplicateRows reports for them.
        if (cell->text().trimmed().isEmpty())
            continue;
        if (duplicate[static_cast<std::size_t>(row)])
            cell->setBackground(duplicateColor);
        else
            cell->setData(Qt::BackgroundRole, QVariant());
    }
}

QStringList SelectionDialog::_taginfo_to_list() const
{
    return taglist::catalogueLabels(TSDBConn::tag_list);
}

QString SelectionDialog::_row_text(int row) const
{
    const QTableWidgetItem* cell = selected_table->item(row, 0);
    // A row without an item reads as an empty text.
    return cell ? cell->text() : QString();
}

QStringList SelectionDialog::_row_texts() const
{
    QStringList texts;
    for (int row = 0; row < selected_table->rowCount(); ++row)
        texts << _row_text(row);
    return texts;
}
