// The tag table hands the selection dialog its rows' names stripped of white space. With a
// catalogue read from the sandbox whose names carry blanks, as fixed-width text columns of older
// systems leave them, opening the dialog again and pressing OK keeps every row's tag.
#include "dialogs/selection_dialog.h"
#include "shims/ui_seam.h"
#include "table_test_support.h"
#include "test_db.h"
#include "vontrel/connection.h"
#include "vontrel/tag.h"

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace {

class GridPanelSelectionDb : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Padded to 12 characters, blanks in front, a tab; one name only differs from another
        // by its blanks, and one only by case.
        db.exec("INSERT INTO tag_info (tag_id, tag_name, description) VALUES"
                " (1, rpad('FLOW', 12), '{\"desc\": \"Feed\"}'),"
                " (2, '  spaced  ', '{}'),"
                " (3, E'\\tTAB\\t', '{\"desc\": \"Tabbed\"}'),"
                " (4, 'TEMP', '{\"desc\": \"Oven\"}'),"
                " (5, ' TEMP ', '{\"desc\": \"Oven, padded\"}'),"
                " (6, rpad('level', 12), '{}')");
        TSDBConn::tsdb_cfg = db.settings(false);
        const vontrel::ConnectionPtr connection = vontrel::get_conn(TSDBConn::tsdb_cfg);
        TSDBConn::tag_list = vontrel::get_all_tags(*connection, false);
    }

    // Runs the dialog of `row`; `edit` may change it before OK is pressed.
    void editAndAccept(int row, const std::function<void(SelectionDialog&)>& edit = {})
    {
        ui_seam::Script script;
        script.answerDialog([&](QDialog& d) {
            auto& dialog = dynamic_cast<SelectionDialog&>(d);
            if (edit)
                edit(dialog);
            dialog.ok_button->click();
            return dialog.result();
        });
        panel->edit_name(row);
        ASSERT_EQ(script.pendingAnswers(), 0);
    }

    testdb::ScratchDb db;
};

// The list entry of the catalogue record with `id` put into `row`, as a double-click does.
void pick(SelectionDialog& dialog, int row, int id)
{
    const int entry = static_cast<int>(std::distance(
        TSDBConn::tag_list.begin(),
        std::find_if(TSDBConn::tag_list.begin(), TSDBConn::tag_list.end(),
                     [id](const vontrel::TagInfo& tag) { return tag.tag_id == id; })));
    dialog.selected_table->selectRow(row);
    dialog.insert_signal_to_selected(dialog.signal_list->item(entry));
}

TEST_F(GridPanelSelectionDb, ReopenedAndAcceptedKeepsTagsWithBlanksAroundTheirNames)
{
    // Rows 0..4 get their tags through the dialog.
    const std::vector<int> picked{1, 2, 3, 4, 6};
    makePanel();
    editAndAccept(0, [&](SelectionDialog& dialog) {
        for (std::size_t row = 0; row < picked.size(); ++row)
            pick(dialog, static_cast<int>(row), picked[row]);
    });
    for (std::size_t row = 0; row < picked.size(); ++row)
        ASSERT_EQ(sharedRow(static_cast<int>(row)).DBID, picked[row]) << row;
    ASSERT_EQ(sharedRow(1).TagName, "  spaced  ");

    editAndAccept(2);

    const struct {
        int id;
        const char* name;
        const char* desc;
    } expected[] = {{1, "FLOW        ", "Feed"},
                    {2, "  spaced  ", ""},
                    {3, "\tTAB\t", "Tabbed"},
                    {4, "TEMP", "Oven"},
                    {6, "level       ", ""}};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(sharedRow(row).DBID, expected[row].id);
        EXPECT_EQ(sharedRow(row).TagName, QString::fromLatin1(expected[row].name));
        EXPECT_EQ(sharedRow(row).Description, QString::fromLatin1(expected[row].desc));
        EXPECT_EQ(cell(row, col::DBID), QString::number(expected[row].id));
    }
}

TEST_F(GridPanelSelectionDb, ExactNamesComeFirstAndNamesInNoFormInTheCatalogueEmptyTheirRows)
{
    putTag(0, 1, QStringLiteral("FLOW"), QStringLiteral("Feed"));   // record 1 stripped
    putTag(1, 5, QStringLiteral(" TEMP "), QString());              // record 4 is named "TEMP"
    putTag(2, 6, QStringLiteral("LEVEL"), QString());               // record 6 differs by case
    putTag(3, 77, QStringLiteral("GONE"), QStringLiteral("old"));   // not in the catalogue
    putTag(4, 2, QStringLiteral("spa ced"), QString());             // blanks inside differ
    makePanel();

    editAndAccept(0);

    EXPECT_EQ(sharedRow(0).DBID, 1);
    EXPECT_EQ(sharedRow(0).TagName, "FLOW        ");
    EXPECT_EQ(sharedRow(1).DBID, 4);
    EXPECT_EQ(sharedRow(1).TagName, "TEMP");
    for (const int row : {2, 3, 4}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(sharedRow(row).DBID, -1);
        EXPECT_EQ(cell(row, col::TagName), "");
    }
}

}  // namespace
