// Catalogue labels of megabytes in the export tab's two lists and in the selection dialog:
// each view measures and draws only the start of a label, while the entries keep the whole
// label for the search, the moves, OK and the export's column names.
#include "export_test_support.h"

#include "dialogs/selection_dialog.h"
#include "export/csv_out_widget.h"
#include "export/export_request.h"
#include "shared/shared_state.h"
#include "support/text_format.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QSize& size, std::ostream* os)
{
    *os << size.width() << " x " << size.height();
}

namespace {

// 2 million characters; the search word only at the very end.
const QString kLongName = QString(1000000, QLatin1Char('N'));
const QString kLongDesc = QString(1000000, QLatin1Char('d')) + QStringLiteral("EndWord");

class LongLabels : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state_for_tests();
        TSDBConn::tag_list = {{1, QStringLiteral("FT101"), {{QStringLiteral("desc"), QStringLiteral("Feed")}}},
                              {2, kLongName, {{QStringLiteral("desc"), kLongDesc}}},
                              {3, QStringLiteral("TT5"), {}}};
        longLabel = textfmt::tagLabel(2, kLongName, kLongDesc);
    }
    void TearDown() override { reset_shared_state_for_tests(); }

    QString longLabel;
};

// The size `view` asks for to show `index`, against the size it asks for the same label's
// start as a cell of at most textfmt::SHOWN_TEXT_MAX_CHARS characters shows it.
void expectMeasuresOnlyTheStart(const QAbstractItemView& view, const QModelIndex& index)
{
    QStandardItemModel startModel;
    startModel.appendRow(new QStandardItem(
        textfmt::textStart(index.data().toString(), textfmt::SHOWN_TEXT_MAX_CHARS, false)));
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.features |= QStyleOptionViewItem::HasDisplay;
    EXPECT_EQ(view.itemDelegate()->sizeHint(option, index),
              view.itemDelegate()->sizeHint(option, startModel.index(0, 0)));
}

TEST_F(LongLabels, TheExportTabMeasuresTheStartAndKeepsTheWholeLabel)
{
    CsvOutWidget tab;
    tab.resize(900, 700);
    tab.show();
    ASSERT_EQ(tab.listWidget1->item(1)->text(), longLabel);
    expectMeasuresOnlyTheStart(*tab.listWidget1, tab.listWidget1->model()->index(1, 0));

    tab.search_box->setText(QStringLiteral("endword"));
    EXPECT_FALSE(tab.listWidget1->item(1)->isHidden());
    EXPECT_TRUE(tab.listWidget1->item(0)->isHidden());
    tab.search_box->clear();

    tab.move_single_item_to_right(tab.listWidget1->item(1));
    ASSERT_EQ(tab.listWidget2->count(), 1);
    EXPECT_EQ(tab.listWidget2->item(0)->text(), longLabel);
    expectMeasuresOnlyTheStart(*tab.listWidget2, tab.listWidget2->model()->index(0, 0));
    // The export file's column name is the whole name.
    const csv_export::ExportTags tags = csv_export::read_export_tags({tab.listWidget2->item(0)->text()});
    EXPECT_EQ(tags.names, QStringList{kLongName});

    tab.move_single_item_to_left(tab.listWidget2->item(0));
    EXPECT_EQ(tab.listWidget1->item(tab.listWidget1->count() - 1)->text(), longLabel);
}

TEST_F(LongLabels, TheDialogMeasuresTheStartAndHandsBackTheWholeRecord)
{
    SelectionDialog dialog;
    dialog.populate_selected_signals({QString(), kLongName});
    ASSERT_EQ(dialog.signal_list->item(1)->text(), longLabel);
    expectMeasuresOnlyTheStart(*dialog.signal_list, dialog.signal_list->model()->index(1, 0));
    ASSERT_EQ(dialog.selected_table->item(1, 0)->text(), longLabel);
    expectMeasuresOnlyTheStart(*dialog.selected_table, dialog.selected_table->model()->index(1, 0));

    dialog.search_box->setText(QStringLiteral("ENDWORD"));
    EXPECT_FALSE(dialog.signal_list->item(1)->isHidden());
    EXPECT_TRUE(dialog.signal_list->item(2)->isHidden());

    dialog.selected_table->selectRow(0);
    dialog.insert_signal_to_selected(dialog.signal_list->item(1));
    dialog.on_ok_button_clicked();
    for (const int row : {0, 1}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(dialog.selected_signals[row]);
        EXPECT_EQ(dialog.selected_signals[row]->tag_name, kLongName);
        EXPECT_EQ(dialog.selected_signals[row]->desc, kLongDesc);
    }
}

}  // namespace
