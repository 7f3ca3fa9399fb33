// The tag selection dialog's list and the export tab's tag list keep the same entries visible
// for the same search texts, before and after a reload of the catalogue, and hiding leaves
// selections alone. The dialog reloads through its Refresh from the sandbox server.
#include "export_test_support.h"

#include "case_name.h"
#include "dialogs/selection_dialog.h"
#include "export/csv_out_widget.h"
#include "shared/shared_state.h"
#include "test_db.h"

#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Every tag gets a "unit" key, and it gets a "desc" key only when desc is non-null. A null desc
// yields a label that ends in "()", as "12: TT-5 ()" in kFirst shows.
vontrel::TagInfo tag(int id, const char* name, const char* desc)
{
    vontrel::TagInfo t{id, QString::fromUtf8(name), {}};
    t.description.insert(QStringLiteral("unit"), QStringLiteral("m"));
    if (desc)
        t.description.insert(QStringLiteral("desc"), QString::fromUtf8(desc));
    return t;
}

// The catalogue at construction, and the one a reload reads.
std::vector<vontrel::TagInfo> firstCatalogue()
{
    // Ids 12 and 120 share their leading digits, so searching for "12" hits both. Ids are also out
    // of numeric order, so the expected lists follow catalogue order rather than sorted ids.
    return {tag(1, "FT101", "Feed flow"), tag(2, "Left tank", "Level"), tag(12, "TT-5", nullptr),
            tag(7, "PT7", "Äußere Temperatur"), tag(120, "LIC-3", "Reflux drum")};
}
// Labels in the form "id: name (desc)", in the same order as firstCatalogue. Keep the two in step.
const QStringList kFirst{"1: FT101 (Feed flow)", "2: Left tank (Level)", "12: TT-5 ()",
                         "7: PT7 (Äußere Temperatur)", "120: LIC-3 (Reflux drum)"};

std::vector<vontrel::TagInfo> reloadedCatalogue()
{
    // Drops ids 2, 7 and 120 and adds 130, so the entry count after a reload (three) differs from
    // the count before it (five).
    return {tag(1, "FT101", "Feed flow"), tag(12, "TT-5", nullptr),
            tag(130, "FIC-9", "Furnace fuel")};
}
// Must match both reloadedCatalogue and the rows DialogList inserts, because both list kinds are
// checked against this one list.
const QStringList kReloaded{"1: FT101 (Feed flow)", "12: TT-5 ()", "130: FIC-9 (Furnace fuel)"};

// Filtered-out rows stay in the widget as hidden items. Only the hidden flag shows the filter, so
// count() alone cannot.
QStringList visibleTexts(const QListWidget& list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        if (!list.item(row)->isHidden())
            texts << list.item(row)->text();
    return texts;
}

// One of the two lists with its search box and its own way of reloading the catalogue.
class TagListUnderTest {
public:
    virtual ~TagListUnderTest() = default;
    virtual QLineEdit* box() = 0;
    virtual QListWidget* list() = 0;
    // Each implementation must end with reloadedCatalogue's entries in its list, reaching them by
    // its own route.
    virtual void reload() = 0;
};

class DialogList : public TagListUnderTest {
public:
    // The reloaded catalogue waits in the database for Refresh.
    DialogList()
    {
        // Descriptions are stored as JSON holding the same "unit" and "desc" keys that tag()
        // builds. A Refresh therefore yields the same labels as ExportList's reload. The dialog
        // starts from the TSDBConn::tag_list set in makeList, not from these rows.
        db_.exec("INSERT INTO tag_info (tag_id, tag_name, description) VALUES"
                 " (1, 'FT101', '{\"desc\": \"Feed flow\", \"unit\": \"m\"}'),"
                 " (12, 'TT-5', '{\"unit\": \"m\"}'),"
                 " (130, 'FIC-9', '{\"desc\": \"Furnace fuel\", \"unit\": \"m\"}')");
        // Set before the dialog is made, so its refresh_tag_list reads from db_.
        TSDBConn::tsdb_cfg = db_.settings(false);
        dialog_ = std::make_unique<SelectionDialog>();
    }
    QLineEdit* box() override { return dialog_->search_box; }
    QListWidget* list() override { return dialog_->signal_list; }
    void reload() override { dialog_->refresh_tag_list(); }

private:
    // Declared before dialog_, so the database is built first and outlives the dialog.
    testdb::ScratchDb db_;
    std::unique_ptr<SelectionDialog> dialog_;
};

class ExportList : public TagListUnderTest {
public:
    QLineEdit* box() override { return tab_.search_box; }
    QListWidget* list() override { return tab_.listWidget1; }
    // As after a Refresh of the dialog, then the tab's own reload.
    void reload() override
    {
        // Writes the shared catalogue directly, standing in for what a dialog Refresh would leave
        // there. load_screen_tags then rebuilds the tab's list from that catalogue.
        TSDBConn::tag_list = reloadedCatalogue();
        tab_.load_screen_tags({}, 0, 0);
    }

private:
    CsvOutWidget tab_;
};

enum class ListKind { Dialog, Export };

std::string kindName(ListKind kind) { return kind == ListKind::Dialog ? "dialog" : "export"; }

// Lets gtest print a ListKind by its name instead of as raw bytes.
void PrintTo(ListKind kind, std::ostream* os) { *os << kindName(kind); }

std::unique_ptr<TagListUnderTest> makeList(ListKind kind)
{
    // Clears state left by earlier tests. firstCatalogue must be in place before either list is
    // constructed, because both fill themselves from it.
    reset_shared_state_for_tests();
    TSDBConn::tag_list = firstCatalogue();
    if (kind == ListKind::Dialog)
        return std::make_unique<DialogList>();
    return std::make_unique<ExportList>();
}

// A text typed into the search box, or a reload when `text` is empty.
struct Step {
    // No value means reload, while typed("") holds a real, empty text that clears the box.
    std::optional<const char*> text;
};
const Step kReload{};
Step typed(const char* text) { return Step{text}; }

struct SearchCase {
    const char* name;
    std::vector<Step> steps;
    QStringList visible;
};

// Matching ignores case and spans id, name and description. For example, "ft" hits "FT101" and
// also "Left", so row 2 shows. "l", then "le", then "l" again widens back to rows 1, 2 and 120. A
// reload with "ft" still typed shows every reloaded entry.
const SearchCase kCases[] = {
    {"lower case finds upper case", {typed("ft")}, {"1: FT101 (Feed flow)", "2: Left tank (Level)"}},
    {"upper case finds lower case", {typed("LEVEL")}, {"2: Left tank (Level)"}},
    {"digits of an id", {typed("12")}, {"12: TT-5 ()", "120: LIC-3 (Reflux drum)"}},
    {"a name", {typed("tt-5")}, {"12: TT-5 ()"}},
    {"a description", {typed("drum")}, {"120: LIC-3 (Reflux drum)"}},
    {"letters beyond ASCII in upper case", {typed("ÄUß")}, {"7: PT7 (Äußere Temperatur)"}},
    {"no match", {typed("zzz")}, {}},
    {"empty text after a filter", {typed("ft"), typed("")}, kFirst},
    {"typed key by key and back",
     {typed("l"), typed("le"), typed("l")},
     {"1: FT101 (Feed flow)", "2: Left tank (Level)", "120: LIC-3 (Reflux drum)"}},
    {"a reload while text is typed", {typed("ft"), kReload}, kReloaded},
    {"typed after a reload", {typed("ft"), kReload, typed("f")},
     {"1: FT101 (Feed flow)", "130: FIC-9 (Furnace fuel)"}},
    {"cleared after a reload", {typed("drum"), kReload, typed("")}, kReloaded},
};

using ListAndCase = std::tuple<ListKind, SearchCase>;

// Also the test's name.
std::string listAndCaseName(const ListAndCase& param)
{
    // Used both for printing and as the instantiated test name, so each list/case pair must give a
    // distinct name.
    return kindName(std::get<0>(param)) + "_" + caseName(std::get<1>(param).name);
}

void PrintTo(const ListAndCase& param, std::ostream* os) { *os << listAndCaseName(param); }

class TagListSearch : public ::testing::TestWithParam<ListAndCase> {};

TEST_P(TagListSearch, ShowsTheEntriesWhoseLabelHoldsTheText)
{
    const auto& [kind, c] = GetParam();
    const auto under = makeList(kind);
    // Selects which catalogue's size the row count is compared with.
    bool reloaded = false;
    for (const Step& step : c.steps) {
        if (step.text) {
            under->box()->setText(QString::fromUtf8(*step.text));
        } else {
            under->reload();
            reloaded = true;
        }
    }
    EXPECT_EQ(visibleTexts(*under->list()), c.visible);
    // Hidden, never removed.
    EXPECT_EQ(under->list()->count(), (reloaded ? kReloaded : kFirst).size());
}

// Twelve cases on each of two lists: 24 tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagListSearch,
    ::testing::Combine(::testing::Values(ListKind::Dialog, ListKind::Export),
                       ::testing::ValuesIn(kCases)),
    [](const auto& info) { return listAndCaseName(info.param); });

class TagListSelection : public ::testing::TestWithParam<ListKind> {};

TEST_P(TagListSelection, SurvivesHidingAndShowing)
{
    const auto under = makeList(GetParam());
    QListWidget* list = under->list();
    // The dialog's list selects one entry at a time, the export tab's several.
    const std::vector<int> rows =
        list->selectionMode() == QAbstractItemView::SingleSelection ? std::vector<int>{4}
                                                                    : std::vector<int>{0, 2, 4};
    for (const int row : rows)
        list->item(row)->setSelected(true);
    // Taken before any filtering, so every later count is compared against the selection as first
    // made.
    const QList<QListWidgetItem*> selected = list->selectedItems();

    // "ft" hides rows 2 to 4, "zzz" hides all rows, and "" shows all again.
    for (const char* text : {"ft", "zzz", ""}) {
        SCOPED_TRACE(text);
        under->box()->setText(QString::fromUtf8(text));
        for (const int row : rows)
            EXPECT_TRUE(list->item(row)->isSelected()) << row;
        EXPECT_EQ(list->selectedItems().size(), selected.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, TagListSelection,
                         ::testing::Values(ListKind::Dialog, ListKind::Export),
                         [](const auto& info) { return kindName(info.param); });

}  // namespace
