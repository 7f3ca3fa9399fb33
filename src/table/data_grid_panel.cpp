/*
 * A QTableWidget of MAXLINE fixed rows whose columns come from table_const::COLUMNS, each looked
 * up by its field name through column_mapping. The constructor builds header texts, plain items
 * for the text fields and one set of cell widgets per row, fills the cells once, then connects the
 * edit and selection slots through slot_guard. Row r of the table always reads and writes entry r
 * of table_data_global.tableData through _row_data, which gives null past its end. The helpers
 * below tolerate absent items, widgets and unknown fields by returning null or empty text.
 */
#include "table/data_grid_panel.h"

#include "shared/shared_state.h"
#include "shims/slot_guard.h"
#include "support/bounded_text_delegate.h"
#include "table/line_style_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>

dataGridPanel::dataGridPanel(QWidget* parent, const QString& language)
    : QTableWidget(parent), language(language)
{
    // Built in the same loop as column_mapping, so index i of each header list names column i.
    QStringList english;
    QStringList chinese;
    for (int col = 0; col < static_cast<int>(table_const::COLUMNS.size()); ++col) {
        const auto& column = table_const::COLUMNS[static_cast<std::size_t>(col)];
        column_mapping.insert(QString::fromLatin1(column.field), col);
        english << QString::fromUtf8(column.header_en);
        chinese << QString::fromUtf8(column.header_zh);
    }
    column_headers.insert(QStringLiteral("en"), english);
    column_headers.insert(QStringLiteral("zh"), chinese);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setFocusPolicy(Qt::NoFocus);
    setItemDelegate(new BoundedTextDelegate(this));
    // The column count is the number of distinct field names: a field repeated in COLUMNS
    // overwrites its mapping entry and the table gets fewer columns.
    setRowCount(MAXLINE);
    setColumnCount(column_mapping.size());
    load_headers();
    _init_column_modes();

    // Only ITEM_FIELDS columns get items; the widget columns have none, so item() is null there
    // and center_all_items and set_column_readonly skip those cells.
    for (int r = 0; r < rowCount(); ++r)
        for (const char* field : table_const::ITEM_FIELDS)
            setItem(r, _column(field), new QTableWidgetItem());
    _create_row_widgets();
    center_all_items();
    update_table();
    // Only cells that already hold an item lose the editable flag, so this must follow their
    // creation.
    for (const char* field : table_const::READONLY_FIELDS)
        set_column_readonly(_column(field));

    // Connected after the first refresh, so filling the cells runs no limit logic.
    slot_guard::connect(this, &QTableWidget::cellDoubleClicked, this,
                        &dataGridPanel::on_cell_double_click);
    slot_guard::connect(this, &QTableWidget::cellChanged, this, &dataGridPanel::on_cell_changed);
    slot_guard::connect(this, &QTableWidget::itemSelectionChanged, this,
                        &dataGridPanel::on_selection_changed);
}

// Four passes, each widget told its fixed row: rows are never rebuilt, so row r's widgets stand
// for shared row r even after rows exchanged their contents.
void dataGridPanel::_create_row_widgets()
{
    const int showCol = _column("Show");
    for (int r = 0; r < rowCount(); ++r) {
        auto* container = new QWidget();
        auto* layout = new QHBoxLayout(container);
        auto* box = new QCheckBox();
        layout->addWidget(box);
        layout->setAlignment(Qt::AlignCenter);
        layout->setContentsMargins(0, 0, 0, 0);
        setCellWidget(r, showCol, container);
        // r is captured by value, so each check box reports its own fixed row.
        slot_guard::connect(box, &QCheckBox::stateChanged, this,
                            [this, r](int state) { on_checkbox_state_changed(state, r); });
    }

    const int colorCol = _column("Color");
    for (int r = 0; r < rowCount(); ++r) {
        auto* button = new QPushButton(QString());
        setCellWidget(r, colorCol, button);
        slot_guard::connect(button, &QPushButton::clicked, this,
                            [this, r] { open_color_dialog(r); });
    }

    const int styleCol = _column("LineStyle");
    for (int r = 0; r < rowCount(); ++r) {
        // With fewer shared rows than table rows, _row_data is null and the combo gets QColor of
        // empty text, an invalid colour.
        const TableDatum* row = _row_data(r);
        auto* combo = new LineStyleComboBox(nullptr, QColor(row ? row->Color : QString()));
        setCellWidget(r, styleCol, combo);
        slot_guard::connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                            [this, r] { on_line_style_change(r); });
    }

    const int widthCol = _column("LineWidth");
    for (int r = 0; r < rowCount(); ++r) {
        auto* container = new QWidget();
        auto* layout = new QHBoxLayout(container);
        auto* combo = new QComboBox();
        // Every width combo is filled with LINE_WIDTH_CHOICES in their order, so a row's width is
        // told by the item text.
        for (const char* width : table_const::LINE_WIDTH_CHOICES)
            combo->addItem(QString::fromLatin1(width));
        combo->setStyleSheet(QString::fromLatin1(table_const::LINE_WIDTH_COMBO_STYLE));
        layout->addWidget(combo);
        layout->setContentsMargins(0, 0, 0, 0);
        setCellWidget(r, widthCol, container);
        slot_guard::connect(combo, &QComboBox::currentTextChanged, this,
                            [this, r] { on_linewidth_combobox_changed(r); });
    }
}

void dataGridPanel::load_headers()
{
    // An unknown language falls back to DEFAULT_LANGUAGE; if that has no list either, value()
    // gives an empty list and the headers keep Qt's defaults.
    const QStringList headers =
        column_headers.contains(language)
            ? column_headers.value(language)
            : column_headers.value(QString::fromLatin1(table_const::DEFAULT_LANGUAGE));
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStyleSheet(QString::fromLatin1(table_const::HEADER_STYLE));
}

void dataGridPanel::center_all_items()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* cell = item(r, c))
                cell->setTextAlignment(Qt::AlignCenter);
}

void dataGridPanel::set_column_readonly(int column)
{
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* cell = item(r, column))
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
}

int dataGridPanel::_column(const char* field) const
{
    // -1 for an unknown field; item() and cellWidget() return null for that column, so the text
    // helpers do nothing or give empty text.
    return column_mapping.value(QString::fromLatin1(field), -1);
}

TableDatum* dataGridPanel::_row_data(int row) const
{
    auto& rows = table_data_global.tableData;
    // Rows past the shared data, or negative ones, map to no datum rather than out of range.
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return nullptr;
    return &rows[static_cast<std::size_t>(row)];
}

void dataGridPanel::_set_cell_text(int row, const char* field, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, _column(field)))
        cell->setText(text);
}

QString dataGridPanel::_cell_text(int row, const char* field) const
{
    const QTableWidgetItem* cell = item(row, _column(field));
    return cell ? cell->text() : QString();
}

QCheckBox* dataGridPanel::_show_check_box(int row) const
{
    // Show and LineWidth hold a centring container around the real widget, so it is found with
    // findChild; Color and LineStyle are the cell widget itself and are found with qobject_cast.
    QWidget* container = cellWidget(row, _column("Show"));
    return container ? container->findChild<QCheckBox*>() : nullptr;
}

QPushButton* dataGridPanel::_color_button(int row) const
{
    return qobject_cast<QPushButton*>(cellWidget(row, _column("Color")));
}

LineStyleComboBox* dataGridPanel::_style_combo(int row) const
{
    return qobject_cast<LineStyleComboBox*>(cellWidget(row, _column("LineStyle")));
}

QComboBox* dataGridPanel::_width_combo(int row) const
{
    QWidget* container = cellWidget(row, _column("LineWidth"));
    return container ? container->findChild<QComboBox*>() : nullptr;
}
