/*
 * Support for the tag-table tests: PanelTest resets the global shared state before and after each
 * test and can build a dataGridPanel over it. Helpers edit the global rows directly and read the
 * panel's cells and row widgets. Tests seed rows with putTag or sharedRow before makePanel when
 * the panel must see them at construction. StdoutCapture redirects std::cout only while the object
 * lives, so printed text can be compared.
 */
#pragma once

#include "shared/shared_state.h"
#include "table/data_grid_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QTableWidgetItem>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Column indices of the tag table, in display order.
namespace col {
constexpr int DBID = 0;
constexpr int TagName = 1;
constexpr int Description = 2;
constexpr int Cursor = 3;
constexpr int Current = 4;
constexpr int LowerLimit = 5;
constexpr int UpperLimit = 6;
constexpr int Show = 7;
constexpr int Color = 8;
constexpr int LineStyle = 9;
constexpr int LineWidth = 10;
}  // namespace col

// Everything written to std::cout while it lives.
class StdoutCapture {
public:
    // buffer_ is declared before previous_, so it is already constructed when its rdbuf is handed
    // to cout here; previous_ keeps cout's own buffer for the destructor.
    StdoutCapture() : previous_(std::cout.rdbuf(buffer_.rdbuf())) {}
    ~StdoutCapture() { std::cout.rdbuf(previous_); }
    // A copy would restore cout's saved buffer a second time.
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf* previous_;
};

// Uses at(), so a row outside the global vector throws std::out_of_range instead of reading past
// the end.
inline TableDatum& sharedRow(int row)
{
    return table_data_global.tableData.at(static_cast<std::size_t>(row));
}

// Only the identity fields are written; the row's other fields keep their values, and the default
// desc clears the description.
inline void putTag(int row, int id, const QString& name, const QString& desc = QString())
{
    TableDatum& d = sharedRow(row);
    d.DBID = id;
    d.TagName = name;
    d.Description = desc;
}

// A fresh shared state for every test, and the panel built on it when the test asks.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state_for_tests(); }
    void TearDown() override
    {
        // The panel is destroyed first, so no panel exists while the shared state is reset.
        panel.reset();
        reset_shared_state_for_tests();
    }

    dataGridPanel& makePanel()
    {
        panel = std::make_unique<dataGridPanel>();
        return *panel;
    }

    // Needs a panel from makePanel; a cell that holds a widget, or no item, gives the placeholder
    // instead of a null dereference.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = panel->item(row, column);
        return item ? item->text() : QStringLiteral("<no item>");
    }

    // Changes a cell's text without running the table's cell logic.
    void setCellQuietly(int row, int column, const QString& text)
    {
        // The earlier blocking state is restored, so a caller that had already blocked signals
        // keeps them blocked.
        const bool was = panel->blockSignals(true);
        panel->item(row, column)->setText(text);
        panel->blockSignals(was);
    }

    // Show and LineWidth widgets are found as children of the cell widget, while Color and
    // LineStyle cells are the widget itself; qobject_cast gives null if the type differs.
    QCheckBox* showBox(int row) const
    {
        return panel->cellWidget(row, col::Show)->findChild<QCheckBox*>();
    }
    QPushButton* colorButton(int row) const
    {
        return qobject_cast<QPushButton*>(panel->cellWidget(row, col::Color));
    }
    QComboBox* styleCombo(int row) const
    {
        return qobject_cast<QComboBox*>(panel->cellWidget(row, col::LineStyle));
    }
    QComboBox* widthCombo(int row) const
    {
        return panel->cellWidget(row, col::LineWidth)->findChild<QComboBox*>();
    }

    std::unique_ptr<dataGridPanel> panel;
};
