// The search filter on a bare list: it follows the rows the list gains and loses.
#include "dialog_test_support.h"
#include "dialogs/tag_list_filter.h"
#include "dialogs/tag_list_rows.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList visibleTexts(const QListWidget& list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        if (!list.isRowHidden(row))
            texts << list.item(row)->text();
    return texts;
}

const QStringList kLabels{"1: FT101 (Feed flow)", "2: Left tank (Level)", "12: TT-5 ()",
                          "4: PT7 (Pressure)", "120: LIC-3 (Reflux drum)"};

class TagListFilterTest : public ::testing::Test {
protected:
    QListWidget list;
    // Made on an empty list, so every row it learns of arrives through the list's own insertions.
    std::unique_ptr<taglist::TagListFilter> filter = std::make_unique<taglist::TagListFilter>(&list);
};

TEST_F(TagListFilterTest, GivesTheListUniformRowsAndHidesWithoutRemoving)
{
    // Attaching the filter turns on uniform item sizes.
    EXPECT_TRUE(list.uniformItemSizes());
    list.addItems(kLabels);
    // "FT" matches regardless of case: "FT101" and "Left" both contain it. The other three rows
    // are hidden, but the count stays five.
    filter->search(QStringLiteral("FT"));
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(visibleTexts(list), (QStringList{"1: FT101 (Feed flow)", "2: Left tank (Level)"}));
    filter->search(QString());
    EXPECT_EQ(visibleTexts(list), kLabels);
}

TEST_F(TagListFilterTest, FollowsRowsTakenAndAddedBetweenSearches)
{
    list.addItems(kLabels);
    filter->search(QStringLiteral("e"));  // hides "12: TT-5 ()"
    delete list.takeItem(1);              // "2: Left tank (Level)"
    list.addItem(QStringLiteral("13: TT-6 ()"));  // arrives visible although it does not match
    list.insertItem(0, QStringLiteral("14: XV-1 (Feed valve)"));
    // The inserted and appended rows are shown until the next search, while TT-5, hidden by "e",
    // stays hidden.
    EXPECT_EQ(visibleTexts(list), (QStringList{"14: XV-1 (Feed valve)", "1: FT101 (Feed flow)",
                                               "4: PT7 (Pressure)", "120: LIC-3 (Reflux drum)",
                                               "13: TT-6 ()"}));
    // The new text is tested against every row, including those added since the last search.
    filter->search(QStringLiteral("tt-"));
    EXPECT_EQ(visibleTexts(list), (QStringList{"12: TT-5 ()", "13: TT-6 ()"}));
    delete list.item(1);  // an item deleted in place leaves the list too
    // With the FT101 row deleted at row 1, "(" matches all five labels left, and their rows line
    // up with the filter's states.
    filter->search(QStringLiteral("("));
    EXPECT_EQ(visibleTexts(list), (QStringList{"14: XV-1 (Feed valve)", "12: TT-5 ()",
                                               "4: PT7 (Pressure)", "120: LIC-3 (Reflux drum)",
                                               "13: TT-6 ()"}));
}

TEST_F(TagListFilterTest, ARefilledListShowsEveryEntryUntilTheNextSearch)
{
    list.addItems(kLabels);
    filter->search(QStringLiteral("drum"));
    // After a clear and refill, the old "drum" text is not applied again to the new rows.
    list.clear();
    list.addItems({"5: FIC-9 (Furnace fuel)", "6: TT-7 ()", "7: FT-2 (Fuel flow)"});
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(visibleTexts(list).size(), 3);
    filter->search(QStringLiteral("fu"));
    EXPECT_EQ(visibleTexts(list), (QStringList{"5: FIC-9 (Furnace fuel)", "7: FT-2 (Fuel flow)"}));
}

TEST_F(TagListFilterTest, AFilterOnAFilledListTakesItsRows)
{
    QListWidget filled;
    filled.addItems(kLabels);
    // A filter attached to a list that already holds items picks them up, so its first search
    // covers all five.
    taglist::TagListFilter late(&filled);
    late.search(QStringLiteral("tt"));
    EXPECT_EQ(visibleTexts(filled), QStringList{"12: TT-5 ()"});
}

TEST_F(TagListFilterTest, HiddenEntriesKeepTheirSelection)
{
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems(kLabels);
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    // A search that hides every row leaves the selection alone, and so does the one that shows
    // them again.
    filter->search(QStringLiteral("zzz"));
    EXPECT_TRUE(list.item(0)->isSelected());
    EXPECT_TRUE(list.item(2)->isSelected());
    EXPECT_EQ(list.selectedItems().size(), 2);
    filter->search(QString());
    EXPECT_EQ(list.selectedItems().size(), 2);
    EXPECT_TRUE(list.item(0)->isSelected());
    EXPECT_TRUE(list.item(2)->isSelected());
}

// Labels "1: TT1 ()" to "400: TT400 ()": every third is a flow.
QStringList longLabels()
{
    QStringList labels;
    // 400 labels, 133 of them FT (ids divisible by 3).
    for (int id = 1; id <= 400; ++id)
        labels << QStringLiteral("%1: %2%1 ()").arg(QString::number(id),
                                                    QLatin1String(id % 3 ? "TT" : "FT"));
    return labels;
}

TEST_F(TagListFilterTest, RowsTakenAsOneBatchLeaveTheRestAsTheyWereShown)
{
    struct Case {
        const char* name;
        std::vector<int> rows;
        bool inPlace;  // the way the rows are taken, which the case is there to cover
    };
    std::vector<int> many;
    // Rows 1, 8, 15 up to 393: 57 rows.
    for (int row = 1; row < 400; row += 7)
        many.push_back(row);
    const Case cases[] = {{"a few rows", {0, 2, 399}, true}, {"many rows with gaps", many, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget rows;
        taglist::TagListFilter rowsFilter(&rows);
        rows.addItems(longLabels());
        rowsFilter.search(QStringLiteral("ft"));
        // After the "ft" search, 267 of the 400 rows are hidden. takesInPlace must choose in place
        // for three rows and refill for 57, so the two cases cover both ways.
        ASSERT_EQ(taglist::takesInPlace(rows.count(), rows.count() - visibleTexts(rows).size(),
                                        static_cast<int>(c.rows.size())),
                  c.inPlace);
        QStringList staying = longLabels();
        // Removing from the highest row down keeps the lower indices valid.
        for (auto row = c.rows.rbegin(); row != c.rows.rend(); ++row)
            staying.removeAt(*row);

        rowsFilter.takeRows(c.rows);
        EXPECT_EQ(rows.count(), staying.size());
        QStringList shown;
        for (const QString& label : staying)
            if (label.contains(QLatin1String("FT")))
                shown << label;
        // Either way, the rows left keep the states from the "ft" search.
        EXPECT_EQ(visibleTexts(rows), shown);

        // "t1" is tested lower-cased against every remaining row, so the filter's rows must match
        // the list's after the batch.
        rowsFilter.search(QStringLiteral("t1"));
        shown.clear();
        for (const QString& label : staying)
            if (label.contains(QLatin1String("T1")))
                shown << label;
        EXPECT_EQ(visibleTexts(rows), shown);

        rows.addItem(QStringLiteral("999: XV999 ()"));  // rows are followed one by one again
        rowsFilter.search(QStringLiteral("xv"));
        EXPECT_EQ(visibleTexts(rows), QStringList{"999: XV999 ()"});
    }
}

TEST_F(TagListFilterTest, RowsAppendedAsOneBatchArriveShownAndAreSearched)
{
    list.addItems(kLabels);
    filter->search(QStringLiteral("drum"));
    // Appended rows arrive shown, although "13: TT-6 ()" does not hold "drum".
    filter->appendRows({"13: TT-6 ()", "14: XV-1 (Drum valve)"});
    EXPECT_EQ(visibleTexts(list),
              (QStringList{"120: LIC-3 (Reflux drum)", "13: TT-6 ()", "14: XV-1 (Drum valve)"}));
    // "t" is tested against the appended rows too. LIC-3 and XV-1 have no t and are hidden.
    filter->search(QStringLiteral("t"));
    EXPECT_EQ(visibleTexts(list), (QStringList{"1: FT101 (Feed flow)", "2: Left tank (Level)",
                                               "12: TT-5 ()", "4: PT7 (Pressure)", "13: TT-6 ()"}));
    list.addItem(QStringLiteral("15: TT-8 ()"));  // rows are followed one by one again
    filter->search(QStringLiteral("tt-"));
    EXPECT_EQ(visibleTexts(list), (QStringList{"12: TT-5 ()", "13: TT-6 ()", "15: TT-8 ()"}));
}

}  // namespace
