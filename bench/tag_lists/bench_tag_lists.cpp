// bench_tag_lists: the tag lists of a large plant's catalogue, offscreen.
//
// On a database of its own it fills the tag catalogue with N realistic tags (names like
// "AREA12-TI-0345", descriptions of 40 to 80 characters) and measures, side by side in one run,
// the minimum of several repetitions taken in rotating order:
//   (a) plain:  a bare QListWidget beside a QLineEdit, one item per tag label, uniform row sizes,
//               the lower-cased labels kept, and per keystroke only the rows whose visibility
//               changes touched;
//   (b) dialog: the tag selection dialog (its list signal_list);
//   (c) export: the export tab (its tag list listWidget1).
// Steps: build and first show; each keystroke of the filter "ti-03"; clearing the search box;
// with the filter typed again, a reload: the catalogue read from the database and the list
// rebuilt ((a) by hand, (b) its Refresh, (c) load_screen_tags after the same read as Refresh's).
// Each step runs until the event loop has laid out and painted the result.
// First, while the process is fresh, ten Refreshes of one dialog at the largest size, with the
// process's resident size and the heap's bytes in use after each. The catalogue is read before
// the heap gets the settings of the series reads, as in the viewer, whose connection dialog reads
// it before the first series read; everything after runs under those settings.
// Then the export tab's Shift ranges (1 000, 50 000, 200 000 rows), ">>" and "<<" (1, 1 000 and
// 50 000 rows in one run and with gaps, all rows) and load_screen_tags, at 50 000 and 200 000
// tags, each beside a plain pair of lists doing the same in one batch (bench_list_moves.h).
// Last, the export tab and the dialog with a catalogue of 50 000 tags holding labels of 1 and
// 5 million characters, against the same catalogue with short labels (bench_long_labels.h).
// Times are printed, never judged: the program fails only when something does not work.
//
// Usage: bench_tag_lists [--smoke] [--state FILE] [--reps N] [--cap S] [--moves] [--labels]
//   --smoke       1 000 tags, 1 repetition (full: 1 000, 50 000 and 200 000 tags, 5 repetitions);
//                 long labels of 100 000 and 500 000 characters
//   --state FILE  use the running sandbox server FILE describes (scripts/pg_sandbox.sh state);
//                 without it the program starts a sandbox of its own and stops it afterwards
//   --reps N      repetitions per size
//   --cap S       seconds after which a row of Shift ranges and moves is stopped (default 60)
//   --moves       only the Shift ranges and moves (they need no database)
//   --labels      only the long labels (they need no database)

#include "bench_database.h"
#include "bench_list_moves.h"
#include "bench_long_labels.h"
#include "bench_options.h"
#include "list_bench_support.h"
#include "dialogs/selection_dialog.h"
#include "export/csv_out_widget.h"
#include "shared/series_load.h"
#include "shared/shared_state.h"
#include "support/text_format.h"
#include "vontrel/tag.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString kFilter = QStringLiteral("ti-03");
constexpr int kColumns = 3;
constexpr int kRefreshes = 10;

// One row per step: build, each keystroke, clear, reload.
int stepCount() { return static_cast<int>(kFilter.size()) + 3; }

std::string stepName(int step)
{
    if (step == 0)
        return "build and first show";
    if (step <= kFilter.size())
        return "key \"" + kFilter.left(step).toStdString() + "\"";
    return step == kFilter.size() + 1 ? "clear" : "reload (filter typed)";
}

void fillCatalogue(const bench::BenchDb& db, int tags)
{
    db.exec("TRUNCATE tag_info");
    db.exec(
        "INSERT INTO tag_info (tag_id, tag_name, description) "
        "SELECT i, format('AREA%s-%s-%s', lpad((i % 64)::text, 2, '0'), "
        "  (ARRAY['TI','PI','FI','LI','AI','TIC','PIC','FIC','LIC','XV','HS','ZT'])[1 + (i / 64) % 12], "
        "  lpad(((i / 768) % 10000)::text, 4, '0')), "
        "jsonb_build_object('unit', 'degC', 'desc', left(format("
        "  '%s %s %s %s-%s, train %s, measured and archived by the distributed control system of unit %s', "
        "  (ARRAY['Temperature','Pressure','Flow','Level','Analyser','Valve position','Vibration',"
        "         'Density'])[1 + i % 8], "
        "  (ARRAY['at the outlet of','at the inlet of','in','upstream of','downstream of'])[1 + (i / 8) % 5], "
        "  (ARRAY['heat exchanger','reactor','column','pump','compressor','drum','tank','furnace'])"
        "    [1 + (i / 40) % 8], "
        "  (ARRAY['E','R','C','P','K','D','T','F'])[1 + (i / 40) % 8], lpad((i % 997)::text, 4, '0'), "
        "  i % 7, i % 64), 40 + (i * 37) % 41)) "
        "FROM generate_series(1, " + std::to_string(tags) + ") AS i");
    db.exec("VACUUM ANALYZE tag_info");
}

// The catalogue read as Refresh reads it: a connection of its own, closed afterwards.
std::vector<vontrel::TagInfo> readCatalogue()
{
    const vontrel::ConnectionPtr connection = vontrel::get_conn(TSDBConn::tsdb_cfg);
    return vontrel::get_all_tags(*connection, false);
}

// (a): one item per label, uniform rows, lower-cased labels kept, only changed rows touched.
class PlainList {
public:
    PlainList()
    {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(box_);
        layout->addWidget(list_);
        list_->setUniformItemSizes(true);
        QObject::connect(box_, &QLineEdit::textChanged, [this](const QString& text) { search(text); });
        window_.resize(450, 600);
    }

    void fill(const std::vector<vontrel::TagInfo>& catalogue)
    {
        list_->clear();
        QStringList labels;
        labels.reserve(static_cast<int>(catalogue.size()));
        for (const vontrel::TagInfo& tag : catalogue)
            labels << textfmt::tagLabel(tag.tag_id, tag.tag_name, tag.desc());
        list_->addItems(labels);
        folded_.clear();
        folded_.reserve(catalogue.size());
        for (const QString& label : labels)
            folded_.push_back(label.toLower());
        shown_.assign(folded_.size(), true);
    }

    void search(const QString& text)
    {
        const QString needle = text.toLower();
        for (std::size_t row = 0; row < folded_.size(); ++row) {
            const bool shown = folded_[row].contains(needle);
            if (shown != static_cast<bool>(shown_[row])) {
                list_->setRowHidden(static_cast<int>(row), !shown);
                shown_[row] = shown;
            }
        }
    }

    QWidget window_;
    QLineEdit* box_ = new QLineEdit;
    QListWidget* list_ = new QListWidget;

private:
    std::vector<QString> folded_;
    std::vector<char> shown_;
};

using Steps = std::vector<double>;  // ms per step

// One column's pass: build, type, clear, type again untimed, reload. `build` makes and shows
// the widget and returns its search box; `reload` runs the widget's reload.
Steps runColumn(const std::function<QLineEdit*()>& build, const std::function<void()>& reload)
{
    Steps ms;
    const auto timed = [&](const std::function<void()>& step) {
        const double t0 = bench::nowSeconds();
        step();
        bench::settle();
        ms.push_back((bench::nowSeconds() - t0) * 1000);
    };
    QLineEdit* box = nullptr;
    timed([&] { box = build(); });
    for (int n = 1; n <= kFilter.size(); ++n)
        timed([&] { box->setText(kFilter.left(n)); });
    timed([&] { box->clear(); });
    box->setText(kFilter);
    bench::settle();
    timed(reload);
    return ms;
}

Steps plainColumn()
{
    std::unique_ptr<PlainList> plain;
    return runColumn(
        [&] {
            plain = std::make_unique<PlainList>();
            plain->fill(TSDBConn::tag_list);
            plain->window_.show();
            return plain->box_;
        },
        [&] {
            TSDBConn::tag_list = readCatalogue();
            plain->fill(TSDBConn::tag_list);
        });
}

Steps dialogColumn()
{
    std::unique_ptr<SelectionDialog> dialog;
    return runColumn(
        [&] {
            dialog = std::make_unique<SelectionDialog>();
            dialog->show();
            return dialog->search_box;
        },
        [&] { dialog->refresh_tag_list(); });
}

Steps exportColumn()
{
    std::unique_ptr<CsvOutWidget> tab;
    return runColumn(
        [&] {
            tab = std::make_unique<CsvOutWidget>();
            tab->resize(900, 700);
            tab->show();
            return tab->search_box;
        },
        [&] {
            TSDBConn::tag_list = readCatalogue();
            tab->load_screen_tags({}, 0, 0);
        });
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void measureSize(const bench::BenchDb& db, int tags, int reps)
{
    fillCatalogue(db, tags);
    double readMs = 1e300;
    for (int rep = 0; rep < reps; ++rep) {
        const double t0 = bench::nowSeconds();
        TSDBConn::tag_list = readCatalogue();
        readMs = std::min(readMs, (bench::nowSeconds() - t0) * 1000);
    }

    const std::array<std::function<Steps()>, kColumns> columns{plainColumn, dialogColumn,
                                                               exportColumn};
    // samples[column][step] over the repetitions.
    std::vector<std::vector<std::vector<double>>> samples(
        kColumns, std::vector<std::vector<double>>(static_cast<std::size_t>(stepCount())));
    for (int rep = 0; rep < reps; ++rep) {
        // Each repetition starts with another column, so none always finds the warmer caches.
        for (int k = 0; k < kColumns; ++k) {
            const int column = (rep + k) % kColumns;
            const Steps ms = columns[static_cast<std::size_t>(column)]();
            for (int step = 0; step < stepCount(); ++step)
                samples[static_cast<std::size_t>(column)][static_cast<std::size_t>(step)].push_back(
                    ms[static_cast<std::size_t>(step)]);
        }
    }

    fmt::print("\n{} tags (catalogue read alone: {:.0f} ms)\n", tags, readMs);
    fmt::print("{:<24}{:>10}{:>10}{:>10}{:>8}{:>8}{:>10}{:>10}\n", "step", "(a) ms", "(b) ms",
               "(c) ms", "b/a", "c/a", "b-a ms", "c-a ms");
    for (int step = 0; step < stepCount(); ++step) {
        std::array<double, kColumns> m{};
        for (int column = 0; column < kColumns; ++column)
            m[static_cast<std::size_t>(column)] =
                minimum(samples[static_cast<std::size_t>(column)][static_cast<std::size_t>(step)]);
        fmt::print("{:<24}{:>10.1f}{:>10.1f}{:>10.1f}{:>8.2f}{:>8.2f}{:>10.1f}{:>10.1f}\n",
                   stepName(step), m[0], m[1], m[2], m[1] / m[0], m[2] / m[0], m[1] - m[0],
                   m[2] - m[0]);
    }
}

void printMemory(const std::string& when)
{
    fmt::print("{:<20}{:>10.1f}{:>14.1f}\n", when, bench::statusMb("VmRSS:"), bench::heapInUseMb());
}

void refreshMemory(int tags)
{
    fmt::print("\nten Refreshes of one dialog at {} tags, filter typed\n", tags);
    fmt::print("{:<20}{:>10}{:>14}\n", "", "RSS MB", "heap used MB");
    printMemory("start");
    TSDBConn::tag_list = readCatalogue();
    printMemory("catalogue read");
    series_load::tune_heap_for_large_results();
    {
        SelectionDialog dialog;
        dialog.show();
        dialog.search_box->setText(kFilter);
        bench::settle();
        printMemory("dialog shown");
        for (int n = 1; n <= kRefreshes; ++n) {
            dialog.refresh_tag_list();
            bench::settle();
            printMemory("refresh " + std::to_string(n));
        }
    }
    bench::settle();
    printMemory("dialog closed");
}

// This program's options besides the common ones.
struct ListOptions {
    double capSeconds = 60;
    bool movesOnly = false;
    bool labelsOnly = false;
    std::string movesRow;  // the process of one row of Shift ranges and moves (bench_list_moves.h)
    std::string labelsRow;  // the process of one catalogue of the long labels (bench_long_labels.h)
    int rowTags = 0;
};

// Takes this program's own options out of argv; what is left goes to the common options.
std::vector<char*> takeListOptions(int argc, char** argv, ListOptions& lo)
{
    const auto number = [](const char* text, long long top) {
        const auto n = textfmt::parseInteger(QString::fromUtf8(text));
        if (!n || *n < 1 || *n > top)
            throw std::invalid_argument(std::string("not a number from 1 to ") +
                                        std::to_string(top) + ": " + text);
        return static_cast<int>(*n);
    };
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--cap" && i + 1 < argc)
            lo.capSeconds = number(argv[++i], 86400);
        else if (a == "--moves")
            lo.movesOnly = true;
        else if (a == "--labels")
            lo.labelsOnly = true;
        else if (a == "--moves-row" && i + 1 < argc)
            lo.movesRow = argv[++i];
        else if (a == "--labels-row" && i + 1 < argc)
            lo.labelsRow = argv[++i];
        else if (a == "--tags" && i + 1 < argc)
            lo.rowTags = number(argv[++i], 10000000);
        else
            rest.push_back(argv[i]);
    }
    return rest;
}

void printSearchRows(const bench::CommonOptions& o, int reps)
{
    const std::vector<int> sizes = o.smoke ? std::vector<int>{1000} : std::vector<int>{1000, 50000, 200000};
    bench::Sandbox sandbox(o.stateFile, "bench_tag_lists");
    bench::BenchDb db(sandbox, "bench_tag_lists");
    TSDBConn::tsdb_cfg = db.settings(false);

    fmt::print("bench_tag_lists{}: filter \"{}\" typed key by key, minimum of {} repetitions\n",
               o.smoke ? " (smoke)" : "", kFilter.toStdString(), reps);

    fillCatalogue(db, sizes.back());
    refreshMemory(sizes.back());

    for (const int tags : sizes)
        measureSize(db, tags, reps);
    fmt::print("\n(a) plain QListWidget, uniform rows, lower-cased labels kept, only changed rows"
               " touched  (b) tag selection dialog  (c) export tab\n"
               "reload: catalogue read from the database and list rebuilt ((b) Refresh, (c) the"
               " same read and load_screen_tags)\n"
               "targets (printed, not enforced): every ratio <= 1.5 at 200000 tags; at 50000 tags"
               " b-a and c-a <= 100 ms\n");
}

int run(const bench::CommonOptions& o, const ListOptions& lo)
{
    const int reps = o.reps.value_or(o.smoke ? 1 : 5);
    if (!lo.movesRow.empty())
        return bench::runMoveRow(lo.movesRow, lo.rowTags, reps);
    if (!lo.labelsRow.empty())
        return bench::runLongLabelRow(lo.labelsRow, lo.rowTags, reps);
    const bool all = !lo.movesOnly && !lo.labelsOnly;
    if (all)
        printSearchRows(o, reps);

    if (all || lo.movesOnly) {
        bench::MoveRowsOptions moves;
        moves.sizes = o.smoke ? std::vector<int>{1000} : std::vector<int>{50000, 200000};
        moves.ranges =
            o.smoke ? std::vector<int>{100, 1000} : std::vector<int>{1000, 50000, 200000};
        moves.counts = o.smoke ? std::vector<int>{1, 100} : std::vector<int>{1, 1000, 50000};
        moves.reps = reps;
        moves.capSeconds = lo.capSeconds;
        bench::printMoveRows(moves);
    }

    if (all || lo.labelsOnly) {
        bench::LongLabelOptions labels;
        labels.tags = o.smoke ? 1000 : 50000;
        labels.labelChars = o.smoke ? std::vector<int>{100000, 500000}
                                    : std::vector<int>{1000000, 5000000};
        labels.reps = reps;
        bench::printLongLabelRows(labels);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    try {
        ListOptions lo;
        std::vector<char*> rest = takeListOptions(argc, argv, lo);
        return run(bench::parseCommonOptions(static_cast<int>(rest.size()), rest.data(),
                                             "bench_tag_lists"),
                   lo);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tag_lists: %s\n", e.what());
        return 1;
    }
}
