// The tag lists' labels and search rule, apart from any widget.
#include "dialog_test_support.h"
#include "dialogs/tag_search.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using taglist::TagSearch;

namespace {

const QStringList kLabels{"1: FT101 (Feed flow)", "2: Left tank (Level)", "12: TT-5 ()",
                          "7: PT7 (Äußere Temperatur)", "120: LIC-3 (Reflux drum)"};

std::vector<int> shownRows(const TagSearch& search)
{
    std::vector<int> rows;
    for (int row = 0; row < search.count(); ++row)
        if (search.isShown(row))
            rows.push_back(row);
    return rows;
}

struct SearchCase {
    const char* name;
    const char* text;
    std::vector<int> shown;  // rows of kLabels
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << caseName(c.name); }

class SearchText : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchText, ShowsTheRowsWhoseLowerCasedLabelHoldsIt)
{
    const SearchCase& c = GetParam();
    TagSearch search;
    search.insert(0, kLabels);
    search.apply(QString::fromUtf8(c.text));
    EXPECT_EQ(shownRows(search), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchText,
    ::testing::Values(SearchCase{"lower case finds upper case", "ft", {0, 1}},
                      SearchCase{"upper case finds lower case", "LEVEL", {1}},
                      SearchCase{"mixed case", "fEeD", {0}},
                      SearchCase{"digits of ids and names", "12", {2, 4}},
                      SearchCase{"an id with its separator", "2: ", {1, 2}},
                      SearchCase{"a name", "tt-5", {2}},
                      SearchCase{"a description", "drum", {4}},
                      SearchCase{"the empty parentheses of no description", "()", {2}},
                      SearchCase{"letters beyond ASCII in upper case", "ÄUßERE", {3}},
                      SearchCase{"lower-casing is not case folding", "ÄUSSERE", {}},
                      SearchCase{"blanks count", "t t", {1}},
                      SearchCase{"empty text", "", {0, 1, 2, 3, 4}},
                      SearchCase{"no match", "zzz", {}}),
    [](const auto& info) { return caseNameOf(info); });

TEST(TagSearch, ApplyHandsBackOnlyTheRowsThatChange)
{
    TagSearch search;
    search.insert(0, kLabels);
    EXPECT_EQ(search.apply(QStringLiteral("l")), (std::vector<int>{2, 3}));
    EXPECT_EQ(search.apply(QStringLiteral("l")), std::vector<int>{});
    EXPECT_EQ(search.apply(QStringLiteral("le")), (std::vector<int>{0, 4}));
    EXPECT_EQ(search.apply(QString()), (std::vector<int>{0, 2, 3, 4}));
}

TEST(TagSearch, RowsArriveShownAndLeaveWithTheirState)
{
    TagSearch search;
    search.insert(0, kLabels);
    search.apply(QStringLiteral("drum"));              // only row 4 shown
    search.insert(1, {"9: X (drum)", "10: Y (pump)"});  // shown whatever the text
    EXPECT_EQ(shownRows(search), (std::vector<int>{1, 2, 6}));
    search.remove(0, 2);                                // "1: FT101 ...", "9: X (drum)"
    EXPECT_EQ(search.count(), 5);
    EXPECT_EQ(shownRows(search), (std::vector<int>{0, 4}));
    // The next text is tested against every row, whatever its state.
    EXPECT_EQ(search.apply(QStringLiteral("pump")), (std::vector<int>{4}));
    EXPECT_EQ(shownRows(search), std::vector<int>{0});
    search.clear();
    EXPECT_EQ(search.count(), 0);
    EXPECT_TRUE(search.apply(QStringLiteral("x")).empty());
}

TEST(TagSearch, RowsRemovedTogetherLeaveTheOthersInOrderWithTheirState)
{
    TagSearch search;
    search.insert(0, kLabels);
    search.apply(QStringLiteral("l"));  // rows 2 and 3 hidden
    search.remove(std::vector<int>{0, 2, 3});
    EXPECT_EQ(search.count(), 2);  // "2: Left tank (Level)", "120: LIC-3 (Reflux drum)"
    EXPECT_EQ(shownRows(search), (std::vector<int>{0, 1}));
    EXPECT_EQ(search.apply(QStringLiteral("drum")), std::vector<int>{0});
    search.remove(std::vector<int>{});
    EXPECT_EQ(search.count(), 2);
    search.remove(std::vector<int>{0, 1});
    EXPECT_EQ(search.count(), 0);
}

TEST(TagLabels, FollowTheCatalogueWithEmptyParenthesesWithoutDesc)
{
    const std::vector<vontrel::TagInfo> catalogue{{7, "P1", {{"desc", "Pump speed"}}},
                                                  {8, "P2", {{"unit", "rpm"}}},
                                                  {-3, "a:b", {{"desc", ""}}}};
    EXPECT_EQ(taglist::catalogueLabels(catalogue),
              (QStringList{"7: P1 (Pump speed)", "8: P2 ()", "-3: a:b ()"}));
    EXPECT_EQ(taglist::tagLabelOf(catalogue[0]), QStringLiteral("7: P1 (Pump speed)"));
    EXPECT_TRUE(taglist::catalogueLabels({}).isEmpty());
}

}  // namespace
