// The tag lists' labels and search rule, apart from any widget.
#include "dialog_test_support.h"
#include "dialogs/tag_search.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using taglist::TagSearch;

namespace {

// Row 3 holds letters beyond ASCII, including ß, for the cases on lower-casing.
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

// Gives each parameter a readable name in gtest's failure output.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << caseName(c.name); }

class SearchText : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchText, ShowsTheRowsWhoseLowerCasedLabelHoldsIt)
{
    const SearchCase& c = GetParam();
    // As they are, and behind fillers that make them long labels, searched slice by slice: each
    // label starts 1 to 24 characters before a seam between slices, so every search text of the
    // table crosses a seam in some label.
    std::vector<int> fills{0};
    for (int before = 1; before <= 24; ++before)
        fills.push_back(5 * taglist::SEARCH_SLICE_CHARS - before);
    for (const int fill : fills) {
        SCOPED_TRACE(fill);
        QStringList labels;
        for (const QString& label : kLabels)
            labels << QString(fill, QLatin1Char('.')) + label;
        TagSearch search;
        // Puts every label from row 0 on; apply then tests the text against each row.
        search.insert(0, labels);
        search.apply(QString::fromUtf8(c.text));
        EXPECT_EQ(shownRows(search), c.shown);
    }
}

TEST(TagSearch, LongLabelsAreLowerCasedAsAWhole)
{
    // Ensures the label below is longer than FOLDED_LABEL_MAX_CHARS.
    static_assert(5 * taglist::SEARCH_SLICE_CHARS > taglist::FOLDED_LABEL_MAX_CHARS);
    // A surrogate pair and a letter whose lower case is two characters ("İ": "i" and a dot
    // above) at the seam between slices.
    const QString filler(5 * taglist::SEARCH_SLICE_CHARS - 1, QLatin1Char('.'));
    const QString label = filler + QStringLiteral("😀İX ÄRGER");
    // The filler length makes the emoji's high surrogate the last character of the fifth slice, so
    // the pair is split by a seam.
    ASSERT_TRUE(label.at(filler.size()).isHighSurrogate());
    const struct {
        const char* text;
        bool shown;
    } cases[] = {{"😀", true}, {".😀i\u0307x", true}, {"İx", true}, {"ix", false}, {"ärger", true},
                 {"x ä", true}, {"xx", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // Each case is first checked with QString::toLower on the whole label and text, so the
        // expectations follow that rule.
        ASSERT_EQ(label.toLower().contains(text.toLower()), c.shown) << "the rule itself";
        TagSearch search;
        search.insert(0, {label});
        search.apply(text);
        EXPECT_EQ(search.isShown(0), c.shown);
    }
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
    // "l" hides TT-5 and the PT7 label, the only two without an l.
    EXPECT_EQ(search.apply(QStringLiteral("l")), (std::vector<int>{2, 3}));
    EXPECT_EQ(search.apply(QStringLiteral("l")), std::vector<int>{});
    // "le" hides rows 0 and 4 as well. Rows 2 and 3 stay hidden and, unchanged, are not returned.
    EXPECT_EQ(search.apply(QStringLiteral("le")), (std::vector<int>{0, 4}));
    // Empty text shows every row, so the four hidden ones are returned.
    EXPECT_EQ(search.apply(QString()), (std::vector<int>{0, 2, 3, 4}));
}

TEST(TagSearch, RowsArriveShownAndLeaveWithTheirState)
{
    TagSearch search;
    search.insert(0, kLabels);
    search.apply(QStringLiteral("drum"));              // only row 4 shown
    search.insert(1, {"9: X (drum)", "10: Y (pump)"});  // shown whatever the text
    // Rows 1 and 2 are the new ones, shown although the pump row does not hold "drum"; row 6 is
    // the drum row.
    EXPECT_EQ(shownRows(search), (std::vector<int>{1, 2, 6}));
    search.remove(0, 2);                                // "1: FT101 ...", "9: X (drum)"
    EXPECT_EQ(search.count(), 5);
    // Left are the pump row at 0 and the drum row at 4 shown, and the three between still hidden:
    // the removed rows took their states with them.
    EXPECT_EQ(shownRows(search), (std::vector<int>{0, 4}));
    // The next text is tested against every row, whatever its state.
    EXPECT_EQ(search.apply(QStringLiteral("pump")), (std::vector<int>{4}));
    EXPECT_EQ(shownRows(search), std::vector<int>{0});
    search.clear();
    EXPECT_EQ(search.count(), 0);
    // With no rows, apply has nothing to return.
    EXPECT_TRUE(search.apply(QStringLiteral("x")).empty());
}

TEST(TagSearch, RowsRemovedTogetherLeaveTheOthersInOrderWithTheirState)
{
    TagSearch search;
    search.insert(0, kLabels);
    search.apply(QStringLiteral("l"));  // rows 2 and 3 hidden
    // The indices refer to positions before removal: rows 0, 2 and 3 go at once.
    search.remove(std::vector<int>{0, 2, 3});
    EXPECT_EQ(search.count(), 2);  // "2: Left tank (Level)", "120: LIC-3 (Reflux drum)"
    EXPECT_EQ(shownRows(search), (std::vector<int>{0, 1}));
    // "drum" hides only the Left row, now row 0.
    EXPECT_EQ(search.apply(QStringLiteral("drum")), std::vector<int>{0});
    search.remove(std::vector<int>{});
    EXPECT_EQ(search.count(), 2);
    // Removing every row at once leaves none.
    search.remove(std::vector<int>{0, 1});
    EXPECT_EQ(search.count(), 0);
}

TEST(TagLabels, FollowTheCatalogueWithEmptyParenthesesWithoutDesc)
{
    const std::vector<vontrel::TagInfo> catalogue{{7, "P1", {{"desc", "Pump speed"}}},
                                                  {8, "P2", {{"unit", "rpm"}}},
                                                  {-3, "a:b", {{"desc", ""}}}};
    // The label text comes from the desc key. A missing key or an empty desc gives "()", and
    // negative ids and colons in names pass through as they are.
    EXPECT_EQ(taglist::catalogueLabels(catalogue),
              (QStringList{"7: P1 (Pump speed)", "8: P2 ()", "-3: a:b ()"}));
    EXPECT_EQ(taglist::tagLabelOf(catalogue[0]), QStringLiteral("7: P1 (Pump speed)"));
    EXPECT_TRUE(taglist::catalogueLabels({}).isEmpty());
}

}  // namespace
