#include "dialogs/tag_selection.h"

#include <gtest/gtest.h>

using namespace dialogs;

namespace {

vontrel::TagInfo tag(int id, const char* name, const char* desc = nullptr)
{
    vontrel::TagInfo t;
    t.tag_id = id;
    t.tag_name = QString::fromUtf8(name);
    if (desc)
        t.description.insert(QStringLiteral("desc"), QString::fromUtf8(desc));
    return t;
}

}  // namespace

TEST(TagSelection, NameLookupExactFirstThenStripped)
{
    const std::vector<vontrel::TagInfo> catalogue{tag(1, "P"),       tag(2, "Q  "),
                                                  tag(5, "P"),       tag(6, " P "),
                                                  tag(7, "\tR\n"),  tag(8, " R"),
                                                  tag(9, "two words")};
    const TagsByName byName(catalogue);
    const struct {
        const char* name;
        int id;  // 0: not found
    } cases[] = {
        {"P", 5},          // exact, the later record; " P " stripped also reads "P"
        {" P ", 6},        // exact
        {"Q", 2},          // stripped
        {"  Q", 2},        // both stripped
        {"R", 8},          // stripped, the later record
        {"p", 0},          // case counts
        {"twowords", 0},   // blanks inside count
        {"two  words", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vontrel::TagInfo* found = byName.find(QString::fromUtf8(c.name));
        EXPECT_EQ(found ? found->tag_id : 0, c.id);
    }
}

TEST(TagSelection, RowsToSelectedSignals)
{
    const std::vector<vontrel::TagInfo> catalogue{tag(7, "P1", "Pump speed"), tag(9, "T"),
                                                  tag(7, "P1new", "later")};
    const struct {
        QString row;
        std::optional<int> id;  // nullopt: empty entry
    } cases[] = {
        {QString(), {}},                   // no item
        {"", {}},                          // empty
        {"   ", {}},                       // blank
        {"no colon here", {}},             // unparsable
        {"abc: P1 ()", {}},                // no integer before the colon
        {"7.0: P1 ()", {}},                // not a whole number
        {"8: ghost ()", {}},               // not in the catalogue
        {"99999999999: big ()", {}},       // beyond any tag id
        {"  9: anything at all ", 9},      // the text after the colon does not count
        {"+9:", 9},
        {"7: P1 (Pump speed)", 7},
    };
    QStringList rows;
    for (const auto& c : cases)
        rows << c.row;
    const SelectedSignals selected = selectedSignalsFromRows(rows, catalogue);
    ASSERT_EQ(selected.size(), std::size(cases));
    for (std::size_t i = 0; i < selected.size(); ++i) {
        SCOPED_TRACE(cases[i].row.toStdString());
        ASSERT_EQ(selected[i].has_value(), cases[i].id.has_value());
        if (selected[i]) {
            EXPECT_EQ(selected[i]->tag_id, *cases[i].id);
        }
    }
    // Name and description come from the catalogue (the later of two records), not the row.
    EXPECT_EQ(selected.back()->tag_name, QStringLiteral("P1new"));
    EXPECT_EQ(selected.back()->desc, QStringLiteral("later"));
    EXPECT_EQ(selected[8]->tag_name, QStringLiteral("T"));
    EXPECT_EQ(selected[8]->desc, QString());
}

TEST(TagSelection, DuplicateRowsCompareStrippedTextsExactly)
{
    EXPECT_EQ(duplicateRows({"a", " a ", "A", "", " ", QString(), "b", "a"}),
              (std::vector<bool>{true, true, false, false, false, false, false, true}));
    EXPECT_EQ(duplicateRows({"", "", "x"}), (std::vector<bool>{false, false, false}));
}

TEST(TagSelection, DuplicateColourFollowsTheBaseLightness)
{
    const struct {
        int lightness;
        const char* colour;
    } cases[] = {{0, "#6b2c2c"}, {127, "#6b2c2c"}, {128, "#ffd6d6"}, {255, "#ffd6d6"}};
    for (const auto& c : cases) {
        const QColor base = QColor::fromHsl(200, 40, c.lightness);
        ASSERT_EQ(base.lightness(), c.lightness);
        EXPECT_EQ(duplicateColorFor(base).name(), QString::fromLatin1(c.colour)) << c.lightness;
    }
}
