// Rows taken out of a bare list at once: a few where they are, more by refilling the list.
#include "dialog_test_support.h"
#include "dialogs/tag_list_rows.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <vector>

using taglist::TakenBy;

namespace {

QStringList texts(const QListWidget& list)
{
    QStringList out;
    for (int row = 0; row < list.count(); ++row)
        out << list.item(row)->text();
    return out;
}

// Rows 0, 2, ... 2*(count-1): count rows with a gap after each.
std::vector<int> everyOther(int count)
{
    std::vector<int> rows;
    for (int k = 0; k < count; ++k)
        rows.push_back(2 * k);
    return rows;
}

TEST(TakeRows, AFewRowsAreTakenWhereTheyAreUnlessManyRowsAreHidden)
{
    struct Case {
        int rows, hidden, taken;
        bool inPlace;
    };
    // Without hidden rows, 200000 rows allow 3125 in place but not 3126, and 200 rows allow 3 but
    // not 4. With 150000 of 200000 hidden the limit falls to 4. At 40 rows, zero or one row stays
    // in place and two do not.
    const Case cases[] = {
        {200000, 0, 1, true},          {200000, 0, 3125, true},   {200000, 0, 3126, false},
        {200000, 150000, 1, true},     {200000, 150000, 4, true}, {200000, 150000, 5, false},
        {200, 0, 3, true},             {200, 0, 4, false},        {40, 0, 2, false},
        {40, 0, 1, true},              {40, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.taken << " of " << c.rows << ", " << c.hidden
                                        << " hidden");
        EXPECT_EQ(taglist::takesInPlace(c.rows, c.hidden, c.taken), c.inPlace);
    }
}

TEST(TakeRows, TheRestKeepTheirOrderHoweverTheRowsAreTaken)
{
    struct Case {
        const char* name;
        std::vector<int> rows;
        TakenBy by;
    };
    std::vector<int> all;
    for (int row = 0; row < 200; ++row)
        all.push_back(row);
    // Four rows of 200 is past the in-place limit of three for that size, so takeRows refills.
    const Case cases[] = {
        {"none", {}, TakenBy::InPlace},
        {"a few with gaps", {0, 7, 199}, TakenBy::InPlace},
        {"more with gaps", everyOther(4), TakenBy::Refill},
        {"half of them", everyOther(100), TakenBy::Refill},
        {"every row", all, TakenBy::Refill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget list;
        for (int row = 0; row < 200; ++row)
            list.addItem(QStringLiteral("%1: T%1 ()").arg(row + 1));
        QStringList staying = texts(list);
        // Removing from the last listed row down keeps the earlier indices valid.
        for (auto row = c.rows.rbegin(); row != c.rows.rend(); ++row)
            staying.removeAt(*row);
        // takeRows reports which way it took the rows, and the remaining texts must keep their
        // order either way.
        EXPECT_EQ(taglist::takeRows(&list, c.rows, 0), c.by);
        EXPECT_EQ(texts(list), staying);
    }
}

}  // namespace
