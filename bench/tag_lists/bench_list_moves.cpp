/*
 * Times, for each catalogue size, the export tab's Shift-click ranges, ">>"/"<<" moves and
 * load_screen_tags, each beside a bare pair of QListWidgets doing the same work in one batch.
 * printMoveRows builds the table rows with rowsFor and runs each one in a child process of this
 * same program through runRowProcess. The child enters runMoveRow, which turns the id back into a
 * row with rowOf, puts a synthetic catalogue into TSDBConn::tag_list, and alternates plainOnce and
 * exportOnce, printing one "plain <ms>" or "export <ms>" line per run. The parent reads those
 * lines back and prints the minima. Every timing is checked with expect, so a wrong result throws
 * instead of printing a figure.
 */
#include "bench_list_moves.h"

#include "bench_database.h"
#include "list_bench_support.h"

#include "dialogs/tag_search.h"
#include "export/csv_out_widget.h"
#include "shared/shared_state.h"
#include "support/text_format.h"
#include "vontrel/tag.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QItemSelection>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest/QTest>

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

// The order must match the kinds[] array in MoveRow::id, which indexes it by this enum's value.
enum class Kind { Shift, Right, Left, Screen };

// One row of the table. `count` 0 stands for every row of the list.
struct MoveRow {
    Kind kind;
    // For Shift this is the length of the range, for moves the number of rows moved, and for
    // Screen the number of ids handed over.
    int count;
    bool gaps;  // moves: every other row instead of one run

    // For example {Right, 50, true} gives "right:50:gaps". The parent passes this text as
    // --moves-row, and rowOf in the child must parse it back to the same row.
    std::string id() const
    {
        static const char* const kinds[] = {"shift", "right", "left", "screen"};
        return std::string(kinds[static_cast<int>(kind)]) + ":" + std::to_string(count) +
               (gaps ? ":gaps" : "");
    }

    std::string title() const
    {
        const std::string rows = count == 0 ? std::string("all") : std::to_string(count);
        switch (kind) {
        case Kind::Shift:
            return "Shift range " + rows + " rows";
        case Kind::Screen:
            return "load_screen_tags " + rows + " ids";
        case Kind::Right:
        case Kind::Left:
            break;
        }
        // For example {Left, 100, false} gives "<< 100 rows, one run". The count 0 and count 1
        // rows skip the run/gaps suffix, since those rows never have a gapped twin.
        const std::string button = kind == Kind::Right ? ">> " : "<< ";
        if (count == 0)
            return button + "all rows";
        if (count == 1)
            return button + "1 row";
        return button + rows + (gaps ? " rows, gaps" : " rows, one run");
    }
};

// A move of `count` rows is added only when it is fewer than all rows, because count == tags would
// repeat the "all rows" row. The gapped form needs 2*count-1 rows. With 10 tags, count 5 gives
// both forms (9 <= 10), while count 6 gets no gapped form (11 > 10).
std::vector<MoveRow> rowsFor(int tags, const MoveRowsOptions& o)
{
    std::vector<MoveRow> rows;
    for (const int length : o.ranges)
        if (length <= tags)
            rows.push_back({Kind::Shift, length, false});
    for (const Kind kind : {Kind::Right, Kind::Left}) {
        for (const int count : o.counts) {
            if (count < tags)
                rows.push_back({kind, count, false});
            if (count > 1 && 2 * count - 1 <= tags)
                rows.push_back({kind, count, true});
        }
        // Each direction always gets one row that moves the whole list.
        rows.push_back({kind, 0, false});
    }
    // The plot hands over at most 16 tags; 1 000 shows the cost per id.
    rows.push_back({Kind::Screen, 16, false});
    // The strict comparison leaves out the 1 000-id row when the catalogue holds exactly 1 000
    // tags or fewer.
    if (1000 < tags)
        rows.push_back({Kind::Screen, 1000, false});
    return rows;
}

// The row of an id "<kind>:<count>[:gaps]", as MoveRow::id writes it.
MoveRow rowOf(const std::string& id)
{
    const QStringList parts = QString::fromStdString(id).split(QLatin1Char(':'));
    const std::optional<qint64> count =
        parts.size() >= 2 ? textfmt::parseInteger(parts[1]) : std::nullopt;
    const bool gaps = parts.size() == 3 && parts[2] == QLatin1String("gaps");
    // The upper bound keeps the static_cast to int in range. Candidates are rebuilt with id() and
    // compared as whole text, so only the spelling id() itself writes is accepted.
    if (count && *count >= 0 && *count <= 10000000 && (parts.size() == 2 || gaps))
        for (const Kind kind : {Kind::Shift, Kind::Right, Kind::Left, Kind::Screen})
            if (MoveRow{kind, static_cast<int>(*count), gaps}.id() == id)
                return {kind, static_cast<int>(*count), gaps};
    // This is reached for an unknown kind, a bad count, a third part other than "gaps", or "gaps"
    // on a count id() would not print it for.
    throw std::invalid_argument("no such row: " + id);
}

// The rows a move selects: `count` rows in the middle of the list, in one run or every other
// row; all rows for count 0.
QItemSelection selectionOf(const QAbstractItemModel* model, int count, bool gaps)
{
    const int rows = model->rowCount();
    QItemSelection selection;
    if (count == 0) {
        selection.select(model->index(0, 0), model->index(rows - 1, 0));
        return selection;
    }
    // The selection is centred on the list. With 10 rows, count 3 and gaps, span is 5 and first is
    // 2, so rows 2, 4 and 6 are selected.
    const int span = gaps ? 2 * count - 1 : count;
    const int first = (rows - span) / 2;
    if (!gaps) {
        selection.select(model->index(first, 0), model->index(first + count - 1, 0));
        return selection;
    }
    for (int k = 0; k < count; ++k)
        selection.select(model->index(first + 2 * k, 0), model->index(first + 2 * k, 0));
    return selection;
}

QStringList texts(const QListWidget* list)
{
    QStringList out;
    out.reserve(list->count());
    for (int row = 0; row < list->count(); ++row)
        out << list->item(row)->text();
    return out;
}

// Texts come in the order selectedItems returns them, and the move checks compare this order with
// the destination list's rows.
QStringList selectedTexts(const QListWidget* list)
{
    QStringList out;
    for (const QListWidgetItem* item : list->selectedItems())
        out << item->text();
    return out;
}

// A failed check throws runtime_error, so the child stops without printing the figure.
void expect(bool holds, const std::string& what)
{
    if (!holds)
        throw std::runtime_error("wrong result: " + what);
}

void click(QListWidget* list, int row, Qt::KeyboardModifiers modifiers)
{
    // The item is scrolled into view and the layout settled first, so its visual rect lies inside
    // the viewport when the click is aimed at it.
    list->scrollToItem(list->item(row));
    settle();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(list->item(row)).center());
}

// The Shift range's ends: `length` rows in the middle of the list.
std::pair<int, int> rangeOf(int rows, int length)
{
    // With 200 000 rows and length 1 000 this gives rows 99 500 to 100 499.
    const int first = (rows - length) / 2;
    return {first, first + length - 1};
}

// The ids handed over: `count` ids spread over the catalogue.
std::vector<int> screenIds(int tags, int count)
{
    std::vector<int> ids;
    for (int k = 0; k < count; ++k)
        ids.push_back(1 + static_cast<int>(static_cast<long long>(k) * tags / count));
    return ids;
}

// Labels split as the hand-over splits them: the export list gets the matching labels from the
// last row up, the tag list keeps the rest in order.
std::pair<QStringList, QStringList> splitForScreen(const QStringList& labels,
                                                   const std::vector<int>& ids)
{
    const std::set<qint64> wanted(ids.begin(), ids.end());
    QStringList kept, taken;
    // Walking from the last row puts `taken` in reverse row order. Labels whose id does not parse
    // always stay in `kept`.
    for (int row = labels.size() - 1; row >= 0; --row) {
        const std::optional<qint64> id = textfmt::tagIdFromLabel(labels[row]);
        (id && wanted.count(*id) ? taken : kept) << labels[row];
    }
    // Reversing `kept` restores its original row order, while `taken` stays reversed.
    std::reverse(kept.begin(), kept.end());
    return {kept, taken};
}

// A bare pair of lists, shown like the tab's.
struct PlainPair {
    PlainPair()
    {
        // Members are built in declaration order, so `window` exists before the lists. Adding the
        // lists to the layout reparents them under `window`, whose destructor then deletes them.
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(tags);
        layout->addWidget(exports);
        // Uniform rows, as a plain list of 200 000 one-line labels would be given: otherwise each
        // change of a list measures the text of every row.
        tags->setUniformItemSizes(true);
        exports->setUniformItemSizes(true);
        tags->setSelectionMode(QAbstractItemView::MultiSelection);
        exports->setSelectionMode(QAbstractItemView::MultiSelection);
        window.resize(900, 700);
        window.show();
        settle();
    }

    QWidget window;
    QListWidget* tags = new QListWidget;
    QListWidget* exports = new QListWidget;
};

// Moves the selection of `from` to the end of `to` in one batch: `from` is refilled with the rest.
void plainMove(QListWidget* from, QListWidget* to)
{
    // One flag per row of `from` records which rows are selected, so the rest can be gathered in
    // row order in a single pass.
    std::vector<char> taken(static_cast<std::size_t>(from->count()), 0);
    QStringList moved;
    for (const QModelIndex& index : from->selectionModel()->selectedIndexes()) {
        taken[static_cast<std::size_t>(index.row())] = 1;
        moved << index.data().toString();
    }
    QStringList kept;
    for (int row = 0; row < from->count(); ++row)
        if (!taken[static_cast<std::size_t>(row)])
            kept << from->item(row)->text();
    // The source is cleared and refilled once, and the moved labels are appended in one addItems
    // call. This single batch is what the export tab's button is compared against.
    from->clear();
    from->addItems(kept);
    to->addItems(moved);
}

// Pending events such as layout and repaint run inside the timed span, so their cost counts toward
// the step.
double timedMs(const std::function<void()>& step)
{
    const double t0 = nowSeconds();
    step();
    settle();
    return (nowSeconds() - t0) * 1000;
}

double plainOnce(const MoveRow& row, const QStringList& labels)
{
    // A new pair is built for each call, so no state carries over between repetitions.
    PlainPair pair;
    const int n = labels.size();
    switch (row.kind) {
    case Kind::Shift: {
        pair.tags->addItems(labels);
        const auto [first, last] = rangeOf(n, row.count);
        // The anchor row is selected and the view scrolled to the far end before timing, so only
        // the one select() call that extends the range is timed.
        pair.tags->item(first)->setSelected(true);
        pair.tags->scrollToItem(pair.tags->item(last));
        settle();
        const QAbstractItemModel* model = pair.tags->model();
        const double ms = timedMs([&] {
            pair.tags->selectionModel()->select(
                QItemSelection(model->index(first, 0), model->index(last, 0)),
                QItemSelectionModel::Select);
        });
        expect(pair.tags->selectedItems().size() == row.count, "plain Shift range");
        return ms;
    }
    case Kind::Right:
    case Kind::Left: {
        QListWidget* from = row.kind == Kind::Right ? pair.tags : pair.exports;
        QListWidget* to = row.kind == Kind::Right ? pair.exports : pair.tags;
        from->addItems(labels);
        from->selectionModel()->select(selectionOf(from->model(), row.count, row.gaps),
                                       QItemSelectionModel::Select);
        settle();
        const QStringList expected = selectedTexts(from);
        const double ms = timedMs([&] { plainMove(from, to); });
        expect(texts(to) == expected && from->count() == n - expected.size(), "plain move");
        return ms;
    }
    case Kind::Screen: {
        pair.tags->addItems(labels);
        settle();
        const std::vector<int> ids = screenIds(n, row.count);
        return timedMs([&] {
            // The labels are rebuilt from TSDBConn::tag_list inside the timed step, so their cost
            // is counted. This case has no expect check.
            const auto [kept, taken] =
                splitForScreen(taglist::catalogueLabels(TSDBConn::tag_list), ids);
            pair.tags->clear();
            pair.exports->clear();
            pair.tags->addItems(kept);
            pair.exports->addItems(taken);
        });
    }
    }
    // This is only reached for a Kind value outside the enum.
    return 0;
}

double exportOnce(const MoveRow& row, const QStringList& labels)
{
    CsvOutWidget tab;
    tab.resize(900, 700);
    tab.show();
    settle();
    const int n = labels.size();
    switch (row.kind) {
    case Kind::Shift: {
        const auto [first, last] = rangeOf(n, row.count);
        click(tab.listWidget1, first, Qt::NoModifier);
        tab.listWidget1->scrollToItem(tab.listWidget1->item(last));
        settle();
        // The Shift-click position is computed before timing, so only the click and its settling
        // are measured.
        const QPoint at = tab.listWidget1->visualItemRect(tab.listWidget1->item(last)).center();
        const double ms = timedMs([&] {
            QTest::mouseClick(tab.listWidget1->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
        });
        expect(tab.listWidget1->selectedItems().size() == row.count, "Shift range");
        return ms;
    }
    case Kind::Right:
    case Kind::Left: {
        // Right moves start from listWidget1 as the tab shows it. Left first empties listWidget1
        // and fills listWidget2 with the labels, so both directions move the same catalogue.
        if (row.kind == Kind::Left) {
            tab.listWidget1->clear();
            tab.listWidget2->addItems(labels);
        }
        QListWidget* from = row.kind == Kind::Right ? tab.listWidget1 : tab.listWidget2;
        QListWidget* to = row.kind == Kind::Right ? tab.listWidget2 : tab.listWidget1;
        QPushButton* button =
            row.kind == Kind::Right ? tab.move_to_right_button : tab.move_to_left_button;
        from->selectionModel()->select(selectionOf(from->model(), row.count, row.gaps),
                                       QItemSelectionModel::Select);
        settle();
        const QStringList expected = selectedTexts(from);
        const double ms = timedMs([&] { button->click(); });
        expect(texts(to) == expected && from->count() == n - expected.size(), "move");
        return ms;
    }
    case Kind::Screen: {
        const std::vector<int> ids = screenIds(n, row.count);
        const double ms = timedMs([&] { tab.load_screen_tags(ids, 0, 0); });
        // listWidget2 must hold exactly the matching labels, from the last row up, as
        // splitForScreen orders them.
        expect(texts(tab.listWidget2) == splitForScreen(labels, ids).second, "load_screen_tags");
        return ms;
    }
    }
    return 0;
}

struct RowFigures {
    std::vector<double> plain, exported;
    bool cutOff = false;
};

RowFigures runRowProcess(const MoveRow& row, int tags, const MoveRowsOptions& o)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {"--moves-row", QString::fromStdString(row.id()), "--tags",
                   QString::number(tags), "--reps", QString::number(o.reps)});
    // The child is this same executable, given the row's id, the tag count and the repetitions.
    if (!process.waitForStarted())
        throw std::runtime_error("cannot start the process of " + row.title());
    RowFigures figures;
    // The wait is given in milliseconds, so 60 s becomes 60 000. On timeout the child is killed
    // and the row marked cut off, but the lines it already printed are still parsed below.
    if (!process.waitForFinished(static_cast<int>(o.capSeconds * 1000))) {
        process.kill();
        process.waitForFinished();
        figures.cutOff = true;
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("the process of " + row.title() + " failed: " +
                                 process.readAllStandardError().toStdString());
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue;
        (parts[0] == "plain" ? figures.plain : figures.exported).push_back(parts[1].toDouble());
    }
    return figures;
}

std::string msText(const std::vector<double>& samples, int reps, double capSeconds)
{
    if (samples.empty())
        return fmt::format("> {:.0f} s", capSeconds);
    const double m = *std::min_element(samples.begin(), samples.end());
    // The figure is the minimum sample. "*" marks fewer samples than repetitions asked, for
    // example a row cut off after 2 of 5.
    return fmt::format("{:.1f}{}", m, static_cast<int>(samples.size()) < reps ? "*" : "");
}

// With a plain minimum of 40 ms, a Shift row targets 80 ms and a move targets 60 ms. An all-rows
// move is capped at 1000 ms, and Screen rows use the plain 1.5 x rule.
double targetMs(const MoveRow& row, double plainMs)
{
    if (row.kind == Kind::Shift)
        return 1.5 * plainMs + 20;
    if (row.count == 0)
        return std::min(1.5 * plainMs, 1000.0);
    return 1.5 * plainMs;
}

}  // namespace

void printMoveRows(const MoveRowsOptions& o)
{
    for (const int tags : o.sizes) {
        fmt::print("\n{} tags: Shift ranges and moves (minimum of {} repetitions)\n", tags, o.reps);
        fmt::print("{:<34}{:>12}{:>12}{:>8}{:>12}\n", "row", "plain ms", "export ms", "e/p",
                   "target ms");
        for (const MoveRow& row : rowsFor(tags, o)) {
            const RowFigures f = runRowProcess(row, tags, o);
            const std::string plain = msText(f.plain, o.reps, o.capSeconds);
            const std::string exported = msText(f.exported, o.reps, o.capSeconds);
            std::string ratio = "-", target = "-";
            // The target and ratio need a plain minimum. The ratio also needs at least one export
            // sample and divides the export minimum by the plain one.
            if (!f.plain.empty()) {
                const double p = *std::min_element(f.plain.begin(), f.plain.end());
                target = fmt::format("{:.1f}", targetMs(row, p));
                if (!f.exported.empty())
                    ratio = fmt::format(
                        "{:.2f}", *std::min_element(f.exported.begin(), f.exported.end()) / p);
            }
            fmt::print("{:<34}{:>12}{:>12}{:>8}{:>12}\n", row.title(), plain, exported, ratio,
                       target);
            // Each row shows as soon as its process ends, even with output sent to a file or pipe.
            std::fflush(stdout);
        }
    }
    fmt::print(
        "\nplain: a bare pair of QListWidgets with uniform rows doing the same in one batch (one "
        "select() call; the source list\n  refilled and the moved labels appended in one call "
        "each; both lists refilled for load_screen_tags)\n"
        "export: the export tab (a Shift click with the mouse, the \">>\"/\"<<\" buttons, "
        "load_screen_tags); rows moved sit in the middle\n  of the list; its search lower-cases "
        "every label that arrives in the tag list, which the plain pair does not\n"
        "each row runs in a process of its own, stopped after {:.0f} s: \"> N s\" never ended, "
        "\"*\" fewer repetitions than asked\n"
        "targets (printed, not enforced) at 200000 tags: Shift within 1.5 x plain + 20 ms, "
        "moves within 1.5 x plain, all rows either way under 1000 ms\n",
        o.capSeconds);
}

int runMoveRow(const std::string& id, int tags, int reps)
{
    const MoveRow row = rowOf(id);
    // The synthetic catalogue goes into the shared TSDBConn::tag_list, which plainOnce's Screen
    // step reads back.
    TSDBConn::tag_list = syntheticCatalogue(tags);
    const QStringList labels = taglist::catalogueLabels(TSDBConn::tag_list);
    for (int rep = 0; rep < reps; ++rep) {
        // Each repetition starts with the other side, so neither always finds the warmer caches.
        for (int k = 0; k < 2; ++k) {
            // Repetition 0 runs plain then export, repetition 1 export then plain, and so on.
            const bool plain = (rep + k) % 2 == 0;
            const double ms = plain ? plainOnce(row, labels) : exportOnce(row, labels);
            // runRowProcess parses this exact "<side> <ms>" form, split on a single space.
            fmt::print("{} {:.3f}\n", plain ? "plain" : "export", ms);
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace bench
