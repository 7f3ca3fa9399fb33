/*
 * Builds the export tab and moves tag labels between the catalogue list (listWidget1) and the
 * export list (listWidget2). The catalogue list is filled directly from TSDBConn::tag_list, but
 * rows moved into or out of it go through tag_filter_, which also runs the search. The export list
 * is changed directly. A click is resolved by csv_export::click_selection from three things: the
 * modifiers that eventFilter recorded from the latest mouse event on that list's viewport, the row
 * recorded at the previous click, and the clicked row. Button moves and double-click moves all end
 * in move_rows, which copies the labels first and only then removes the source rows.
 */
#include "export/csv_out_widget.h"

#include "dialogs/tag_list_filter.h"
#include "dialogs/tag_list_rows.h"
#include "dialogs/tag_search.h"
#include "export/click_selection.h"
#include "shared/shared_state.h"
#include "shims/slot_guard.h"
#include "support/bounded_text_delegate.h"
#include "support/text_format.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Both editors start at the current time and show seconds. They open with the hour section
// current, so stepping with the keys or wheel changes hours until another section is chosen.
QDateTimeEdit* makeTimeEdit(QWidget* parent)
{
    auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCurrentSection(QDateTimeEdit::HourSection);
    return edit;
}

// The selected rows in the order in which selectedItems() reports them (it reads the same
// indexes); hidden rows are among them.
std::vector<int> selectedRows(const QListWidget* list)
{
    std::vector<int> rows;
    // The rows are not sorted, so move_rows appends the labels in this order and sorts its own
    // copy only for removal.
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    return rows;
}

}  // namespace

CsvOutWidget::CsvOutWidget(QWidget* parent) : QWidget(parent) { initUI(); }

// worker_thread's destructor stops a running export and waits for its thread.
CsvOutWidget::~CsvOutWidget() = default;

void CsvOutWidget::initUI()
{
    auto* main_layout = new QVBoxLayout(this);

    auto* content_layout = new QHBoxLayout;
    auto* db_tags_group = new QGroupBox(QStringLiteral("DB tags"));
    auto* db_tags_layout = new QVBoxLayout(db_tags_group);
    auto* search_layout = new QHBoxLayout;
    search_box = new QLineEdit;
    search_box->setPlaceholderText(QStringLiteral("Search"));
    search_layout->addWidget(search_box);
    db_tags_layout->addLayout(search_layout);
    listWidget1 = new QListWidget;
    // Labels may be megabytes long (descriptions from the plant's database): both lists lay out
    // only their start.
    listWidget1->setItemDelegate(new BoundedTextDelegate(listWidget1));
    // The filter is bound to listWidget1 before the list is filled, and move_rows hands it every
    // row that enters or leaves that list.
    tag_filter_ = std::make_unique<taglist::TagListFilter>(listWidget1);
    db_tags_layout->addWidget(listWidget1);
    // Every edit of the search text refilters at once, with no delay.
    slot_guard::connect(search_box, &QLineEdit::textChanged, this, &CsvOutWidget::search);
    content_layout->addWidget(db_tags_group);

    auto* button_layout = new QVBoxLayout;
    button_layout->addStretch();
    move_to_right_button = new QPushButton(QStringLiteral(">>"));
    slot_guard::connect(move_to_right_button, &QPushButton::clicked, this,
                        &CsvOutWidget::move_to_right);
    button_layout->addWidget(move_to_right_button);
    move_to_left_button = new QPushButton(QStringLiteral("<<"));
    slot_guard::connect(move_to_left_button, &QPushButton::clicked, this,
                        &CsvOutWidget::move_to_left);
    button_layout->addWidget(move_to_left_button);
    button_layout->addStretch();
    content_layout->addLayout(button_layout);

    auto* export_tags_group = new QGroupBox(QStringLiteral("Export tags"));
    auto* export_tags_layout = new QVBoxLayout(export_tags_group);
    listWidget2 = new QListWidget;
    listWidget2->setItemDelegate(new BoundedTextDelegate(listWidget2));
    // Every entry is one line of text: without uniform rows each change of a long export list
    // would measure every label again.
    listWidget2->setUniformItemSizes(true);
    export_tags_layout->addWidget(listWidget2);
    content_layout->addWidget(export_tags_group);
    main_layout->addLayout(content_layout);

    auto* export_settings_group = new QGroupBox(QStringLiteral("Export Settings"));
    auto* export_settings_layout = new QFormLayout(export_settings_group);
    start_time_edit = makeTimeEdit(export_settings_group);
    end_time_edit = makeTimeEdit(export_settings_group);
    // An English locale keeps the editors and their calendar popups independent of the system
    // locale.
    const QLocale english_locale(QLocale::English);
    start_time_edit->setLocale(english_locale);
    end_time_edit->setLocale(english_locale);
    sampling_time_edit = new QLineEdit(QStringLiteral("1"));
    // The step starts at 1 second. The validator holds typed text to integers from 1 to 1000000,
    // but Qt still accepts an empty field as intermediate input.
    sampling_time_edit->setValidator(new QIntValidator(1, 1000000, sampling_time_edit));
    export_settings_layout->addRow(QStringLiteral("Start Time:"), start_time_edit);
    export_settings_layout->addRow(QStringLiteral("End Time:"), end_time_edit);
    export_settings_layout->addRow(QStringLiteral("Sampling Time (s):"), sampling_time_edit);
    main_layout->addWidget(export_settings_group);

    auto* export_button_layout = new QHBoxLayout;
    export_button_layout->addStretch();
    export_button = new QPushButton(QStringLiteral("Export"));
    slot_guard::connect(export_button, &QPushButton::clicked, this, &CsvOutWidget::export_data);
    export_button_layout->addWidget(export_button);
    cancel_button = new QPushButton(QStringLiteral("Cancel"));
    // Cancel starts disabled because no export is running when the tab is built.
    cancel_button->setEnabled(false);
    export_button_layout->addWidget(cancel_button);
    progress_bar = new QProgressBar;
    progress_bar->setValue(0);
    export_button_layout->addWidget(progress_bar);
    main_layout->addLayout(export_button_layout);

    // In MultiSelection mode each plain click toggles its item. handle_item_clicked then keeps
    // that toggle, replaces the selection with the clicked row, or adds a range.
    listWidget1->setSelectionMode(QAbstractItemView::MultiSelection);
    listWidget2->setSelectionMode(QAbstractItemView::MultiSelection);

    populate_listWidget1();

    slot_guard::connect(listWidget1, &QListWidget::itemDoubleClicked, this,
                        &CsvOutWidget::move_single_item_to_right);
    slot_guard::connect(listWidget2, &QListWidget::itemDoubleClicked, this,
                        &CsvOutWidget::move_single_item_to_left);
    // -1 means no row has been clicked yet in that list; click_selection receives it as the
    // previous row.
    last_selected_row_list1 = -1;
    last_selected_row_list2 = -1;
    slot_guard::connect(listWidget1, &QListWidget::itemClicked, this,
                        &CsvOutWidget::handle_item_clicked_list1);
    slot_guard::connect(listWidget2, &QListWidget::itemClicked, this,
                        &CsvOutWidget::handle_item_clicked_list2);
    // Mouse events reach the viewport, not the list widget itself, so the filter has to watch the
    // viewports to see modifiers before itemClicked fires.
    listWidget1->viewport()->installEventFilter(this);
    listWidget2->viewport()->installEventFilter(this);

    auto* instructions_label = new QLabel(
        QStringLiteral("Hints: Use Shift or Ctrl to select multiple items. Double-click to move items."));
    instructions_label->setAlignment(Qt::AlignCenter);
    main_layout->addWidget(instructions_label);

    // There is no worker until the first export starts.
    worker_thread.reset();
}

// Clears the export list as well, so afterwards the whole catalogue is on the left and nothing is
// queued for export.
void CsvOutWidget::populate_listWidget1()
{
    listWidget1->clear();
    listWidget2->clear();
    listWidget1->addItems(_taginfo_to_list());
}

QStringList CsvOutWidget::_taginfo_to_list() const
{
    return taglist::catalogueLabels(TSDBConn::tag_list);
}

void CsvOutWidget::search() { tag_filter_->search(search_box->text()); }

bool CsvOutWidget::eventFilter(QObject* watched, QEvent* event)
{
    bool filtered = false;
    slot_guard::run_guarded([&] {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Only press, release and double-click update the modifiers. Every event is then
            // passed to the base filter, whose result decides whether the list still handles it.
            click_modifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
            break;
        default:
            break;
        }
        filtered = QWidget::eventFilter(watched, event);
    });
    return filtered;
}

void CsvOutWidget::handle_item_clicked_list1(QListWidgetItem* item)
{
    handle_item_clicked(item, listWidget1, QStringLiteral("list1"));
}

void CsvOutWidget::handle_item_clicked_list2(QListWidgetItem* item)
{
    handle_item_clicked(item, listWidget2, QStringLiteral("list2"));
}

void CsvOutWidget::handle_item_clicked(QListWidgetItem* item, QListWidget* list_widget,
                                       const QString& list_name)
{
    // The name only chooses which recorded row is read and updated; any name other than "list1"
    // uses list2's.
    int& recorded_row =
        list_name == QLatin1String("list1") ? last_selected_row_list1 : last_selected_row_list2;
    const int clicked_row = list_widget->row(item);
    const csv_export::ClickSelection rule =
        csv_export::click_selection(click_modifiers_, recorded_row, clicked_row);
    switch (rule.action) {
    case csv_export::ClickAction::SelectRange: {
        // A recorded row may lie beyond a list that has shrunk since: select what exists. One
        // call for the whole range: row by row, each selection is merged into all the earlier.
        const int last = std::min(rule.last_row, list_widget->count() - 1);
        // For example, with last_row 9 on a list that now holds 5 rows, last is 4 and rows
        // first_row through 4 are selected.
        const QAbstractItemModel* model = list_widget->model();
        list_widget->selectionModel()->select(
            QItemSelection(model->index(rule.first_row, 0), model->index(last, 0)),
            QItemSelectionModel::Select);
        break;
    }
    case csv_export::ClickAction::KeepToggle:
        // The toggle that MultiSelection already applied to the clicked item stands as it is.
        break;
    case csv_export::ClickAction::SelectOnly:
        // Drops every other selected row, including hidden ones, and leaves only the clicked item
        // selected.
        list_widget->clearSelection();
        item->setSelected(true);
        break;
    }
    // The row is recorded whatever the action was, so the next range starts from this click.
    recorded_row = clicked_row;
}

void CsvOutWidget::move_single_item_to_right(QListWidgetItem* item)
{
    // A double-click moves only the clicked row and leaves the rest of the selection where it is.
    move_rows(listWidget1, listWidget2, {listWidget1->row(item)});
}

void CsvOutWidget::move_single_item_to_left(QListWidgetItem* item)
{
    move_rows(listWidget2, listWidget1, {listWidget2->row(item)});
}

void CsvOutWidget::move_to_right() { move_selection(listWidget1, listWidget2); }

void CsvOutWidget::move_to_left() { move_selection(listWidget2, listWidget1); }

void CsvOutWidget::move_selection(QListWidget* from, QListWidget* to)
{
    // Rows are read before the selection is cleared, because clearing would empty them.
    const std::vector<int> rows = selectedRows(from);
    // Every selected row leaves: cleared at once, the selection is not kept up to date for each
    // row taken out.
    from->clearSelection();
    move_rows(from, to, rows);
}

void CsvOutWidget::move_rows(QListWidget* from, QListWidget* to, std::vector<int> rows)
{
    // Nothing happens when no row is selected, for example when the >> button is pressed with an
    // empty selection.
    if (rows.empty())
        return;
    QStringList labels;
    labels.reserve(static_cast<int>(rows.size()));
    // All labels are copied before any row is removed, because removal shifts the row numbers that
    // follow.
    for (const int row : rows)
        labels << from->item(row)->text();
    // Rows entering the catalogue list go through tag_filter_, as rows leaving it do, so the
    // filter is told of every change to that list.
    if (to == listWidget1)
        tag_filter_->appendRows(labels);
    else
        to->addItems(labels);
    // Sorting ascending affects only which rows are removed; the target list already got the
    // labels in the given order.
    std::sort(rows.begin(), rows.end());
    if (from == listWidget1)
        tag_filter_->takeRows(rows);
    else
        taglist::takeRows(from, rows, 0);  // the export list is never filtered
}

void CsvOutWidget::load_screen_tags(const std::vector<int>& tag_ids, qint64 start_ts, qint64 end_ts)
{
    listWidget2->clear();
    populate_listWidget1();
    // The int ids are widened to qint64 to compare with the ids parsed from labels.
    const std::set<qint64> wanted(tag_ids.begin(), tag_ids.end());
    std::vector<int> matching;  // from the last row up: the order in which they arrive
    // For example, with five rows where rows 1 and 3 match, matching becomes [3, 1], and row 3's
    // label lands first on the export list.
    for (int row = listWidget1->count() - 1; row >= 0; --row) {
        // Labels without a readable tag id are never moved.
        const std::optional<qint64> id = textfmt::tagIdFromLabel(listWidget1->item(row)->text());
        if (id && wanted.count(*id))
            matching.push_back(row);
    }
    move_rows(listWidget1, listWidget2, matching);
    // The timestamps are epoch seconds and are shown as local wall-clock time.
    start_time_edit->setDateTime(QDateTime::fromSecsSinceEpoch(start_ts, Qt::LocalTime));
    end_time_edit->setDateTime(QDateTime::fromSecsSinceEpoch(end_ts, Qt::LocalTime));
}

QStringList CsvOutWidget::_export_list_texts() const
{
    QStringList texts;
    // All rows in list order; the export list has no filter, so none are hidden.
    for (int row = 0; row < listWidget2->count(); ++row)
        texts << listWidget2->item(row)->text();
    return texts;
}
