/*
 * Times the export tab and the selection dialog with a catalogue holding a few very long labels,
 * against the same catalogue with short labels only, each catalogue in a child process of its own.
 * printLongLabelRows starts this program twice with a row argument ("short", then
 * "long:<chars>:..."), reads back the child's "step" and "memory" lines into RowFigures, and
 * prints the per-step minimums beside the targets. In the child, runLongLabelRow builds the
 * catalogue in memory with catalogueWith, runs the timed steps of runSteps for each repetition,
 * then prints the peak, resident and heap figures. kSteps must stay in the order of runSteps'
 * timed calls, because the child reports steps only by index.
 */
#include "bench_long_labels.h"

#include "bench_database.h"
#include "list_bench_support.h"

#include "dialogs/selection_dialog.h"
#include "export/csv_out_widget.h"
#include "shared/shared_state.h"
#include "support/text_format.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QStringList>
#include <QTableWidget>

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

// Matches names of one tag type in twelve and none of the long texts, so a search reads every
// long label to its end.
const QString kSearchKey = QStringLiteral("x");

// Indexed by the step number that runSteps prints; kStepCount sizes RowFigures::steps, so a timed
// call without a name here makes runRowProcess's at() throw.
const char* const kSteps[] = {
    "export tab shown",
    "load_screen_tags (4 ids)",
    "repaint of the tag list",
    "repaint of the export list",
    "search key \"x\", export tab",
    "selection dialog opened",
    "repaint of the dialog's list",
    "search key \"x\", dialog",
};
constexpr int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);

// Long label k belongs to the tag at index 2 + 3k, near the top of the lists, where it is drawn.
// Even k: a long description; odd k: a name and a description of half the length each.
constexpr int kFirstLongIndex = 2;
// With two labels, the long tags sit at indices 2 and 5, which are tag ids 3 and 6, since
// syntheticCatalogue numbers its ids from 1.
constexpr int kLongIndexStep = 3;

// Repeats the 55-character phrase until there is enough, then cuts to exactly `chars`: for 100,
// two copies (110 characters) are cut to 100. squeeze drops the capacity left over from growing,
// so the string holds only its own length.
QString longText(int chars)
{
    // No "x": the search key must not end the reading early.
    const QString words = QStringLiteral("Long words from the plant's own catalogue, kept whole. ");
    QString text;
    text.reserve(chars);
    while (text.size() < chars)
        text += words;
    text.truncate(chars);
    text.squeeze();
    return text;
}

// Starts from the synthetic catalogue and rewrites the labels of the tags at kFirstLongIndex +
// kLongIndexStep * k. An odd k splits the length so that the total is still `chars`: 5 000 001
// gives a 2 500 000-character name and a 2 500 001-character description. An index past the end
// throws: 5 tags with two labels would need index 5.
std::vector<vontrel::TagInfo> catalogueWith(int tags, const std::vector<int>& labelChars)
{
    std::vector<vontrel::TagInfo> catalogue = syntheticCatalogue(tags);
    for (std::size_t k = 0; k < labelChars.size(); ++k) {
        const std::size_t index = kFirstLongIndex + kLongIndexStep * k;
        if (index >= catalogue.size())
            throw std::invalid_argument("too few tags for the long labels");
        vontrel::TagInfo& tag = catalogue[index];
        const int chars = labelChars[k];
        if (k % 2 == 0) {
            tag.description.insert(QStringLiteral("desc"), longText(chars));
        } else {
            tag.tag_name = longText(chars / 2);
            tag.description.insert(QStringLiteral("desc"), longText(chars - chars / 2));
        }
    }
    return catalogue;
}

// What the steps are run on; the widgets of one repetition.
struct Widgets {
    // Owned here rather than in runSteps, so that the last repetition's widgets outlive the loop
    // and are still counted in the memory printed at the end.
    std::unique_ptr<CsvOutWidget> tab;
    std::unique_ptr<SelectionDialog> dialog;
};

// One repetition's steps, in the order of kSteps; prints each step's time as it ends.
void runSteps(Widgets& w, const std::vector<int>& exportIds, const QStringList& tableNames)
{
    // Counts the timed calls, so each printed index is that step's position in kSteps.
    int step = 0;
    const auto timed = [&](const std::function<void()>& action) {
        const double t0 = nowSeconds();
        action();
        // Inside the timed span, so that layout and painting count toward the step.
        settle();
        fmt::print("step {} {:.3f}\n", step++, (nowSeconds() - t0) * 1000);
        // Stdout to the parent is a pipe and so fully buffered; flushing sends each line out as
        // its step ends.
        std::fflush(stdout);
    };
    timed([&] {
        w.tab = std::make_unique<CsvOutWidget>();
        w.tab->resize(900, 700);
        w.tab->show();
    });
    timed([&] { w.tab->load_screen_tags(exportIds, 0, 3600); });
    timed([&] { w.tab->listWidget1->viewport()->repaint(); });
    timed([&] { w.tab->listWidget2->viewport()->repaint(); });
    timed([&] { w.tab->search_box->setText(kSearchKey); });
    // As the tag table opens it for a row.
    timed([&] {
        w.dialog = std::make_unique<SelectionDialog>();
        w.dialog->populate_selected_signals(tableNames);
        w.dialog->selected_table->selectRow(0);
        w.dialog->show();
    });
    timed([&] { w.dialog->signal_list->viewport()->repaint(); });
    timed([&] { w.dialog->search_box->setText(kSearchKey); });
}

// "short" gives no long labels, leaving the synthetic catalogue as it is. "long:1000000:5000000"
// splits into "long", "1000000" and "5000000" and gives {1000000, 5000000}. Each length must be an
// integer from 1 to 100 000 000. A bare "long" or an empty row has fewer than two parts and
// throws.
std::vector<int> labelCharsOf(const std::string& row)
{
    if (row == "short")
        return {};
    const QStringList parts = QString::fromStdString(row).split(QLatin1Char(':'));
    std::vector<int> chars;
    for (int i = 1; i < parts.size(); ++i) {
        const std::optional<qint64> n = textfmt::parseInteger(parts[i]);
        if (!n || *n < 1 || *n > 100000000)
            throw std::invalid_argument("no such row: " + row);
        chars.push_back(static_cast<int>(*n));
    }
    if (parts.size() < 2 || parts[0] != QLatin1String("long"))
        throw std::invalid_argument("no such row: " + row);
    return chars;
}

// step index -> times, and memory name -> MB, of one process.
struct RowFigures {
    // Pre-sized to one vector per step, one time per repetition, so that runRowProcess can index
    // by the reported step number.
    std::vector<std::vector<double>> steps = std::vector<std::vector<double>>(kStepCount);
    std::map<std::string, double> memory;
};

// Waits without a time limit. A failed start, a crash or a nonzero exit throws with the child's
// stderr. Only lines of exactly three space-separated parts are read, so the empty piece after the
// final newline is skipped. A step index outside kStepCount throws from at().
RowFigures runRowProcess(const std::string& row, const LongLabelOptions& o)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {"--labels-row", QString::fromStdString(row), "--tags", QString::number(o.tags),
                   "--reps", QString::number(o.reps)});
    if (!process.waitForStarted() || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("the process of the " + row + " labels failed: " +
                                 process.readAllStandardError().toStdString());
    RowFigures figures;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3)
            continue;
        if (parts[0] == "step")
            figures.steps.at(static_cast<std::size_t>(parts[1].toInt())).push_back(parts[2].toDouble());
        else if (parts[0] == "memory")
            figures.memory[parts[1].toStdString()] = parts[2].toDouble();
    }
    return figures;
}

double minimum(const std::vector<double>& v)
{
    // A step with no times means the child printed fewer steps than kSteps names.
    if (v.empty())
        throw std::runtime_error("a step reported no time");
    return *std::min_element(v.begin(), v.end());
}

// 5 000 000 gives "5 M", 1 500 000 gives "1.5 M" and 500 000 gives "500 k".
std::string sizeText(int chars)
{
    return chars >= 1000000 ? fmt::format("{} M", chars / 1000000.0)
                            : fmt::format("{} k", chars / 1000.0);
}

}  // namespace

// The row argument repeats o.labelChars, so {1000000, 5000000} becomes "long:1000000:5000000".
// labelsMb counts two bytes per character: 1.9 + 9.5, about 11.4 MB. The two children run one
// after the other. The step target is 1.5 × short + 20, so a 40 ms short step gives 80 ms.
void printLongLabelRows(const LongLabelOptions& o)
{
    std::string longRow = "long";
    std::string sizes;
    double labelsMb = 0;
    for (const int chars : o.labelChars) {
        longRow += ":" + std::to_string(chars);
        sizes += (sizes.empty() ? "" : " and ") + sizeText(chars);
        labelsMb += chars * 2.0 / (1024 * 1024);  // UTF-16, as the program holds them
    }
    const RowFigures shortRow = runRowProcess("short", o);
    const RowFigures longFigures = runRowProcess(longRow, o);

    fmt::print("\n{} tags, labels of {} characters among them, against short labels only "
               "(minimum of {} repetitions)\n",
               o.tags, sizes, o.reps);
    fmt::print("{:<34}{:>12}{:>12}{:>12}\n", "step", "short ms", "long ms", "target ms");
    for (int step = 0; step < kStepCount; ++step) {
        const double s = minimum(shortRow.steps[static_cast<std::size_t>(step)]);
        const double l = minimum(longFigures.steps[static_cast<std::size_t>(step)]);
        fmt::print("{:<34}{:>12.1f}{:>12.1f}{:>12.1f}\n", kSteps[step], s, l, 1.5 * s + 20);
    }
    fmt::print("{:<34}{:>12}{:>12}{:>12}\n", "memory", "short MB", "long MB", "target MB");
    for (const auto& [key, title] : {std::pair<std::string, const char*>{"peak", "peak resident"},
                                     {"rss", "resident at the end"},
                                     {"heap", "heap in use at the end"}}) {
        // at() throws if a child did not print this memory line.
        const double s = shortRow.memory.at(key);
        fmt::print("{:<34}{:>12.1f}{:>12.1f}{:>12.1f}\n", title, s, longFigures.memory.at(key),
                   s + 50 + labelsMb);
    }
    fmt::print("each catalogue in a process of its own; the widgets of the last repetition are "
               "alive at the end\nlong labels: the tags at rows {} (a description) and {} (a name "
               "and a description of half the length each);\n  the export list holds the first, "
               "the tag list the second, the dialog's table both\n"
               "targets (printed, not enforced): each step within 1.5 x short + 20 ms; memory "
               "within short + 50 MB + the long labels' own size ({:.1f} MB as UTF-16)\n",
               kFirstLongIndex, kFirstLongIndex + kLongIndexStep, labelsMb);
}

// Both rows use the same ids and table names. The long tags' slots at indices 2 and 5 are read
// even for "short", so fewer than 6 tags throws. The first long tag's id is 3, which completes the
// export ids as 1, 2, 4, 3.
int runLongLabelRow(const std::string& row, int tags, int reps)
{
    const std::vector<int> labelChars = labelCharsOf(row);
    TSDBConn::tag_list = catalogueWith(tags, labelChars);
    // The export list gets the first long label's tag and three short ones, the dialog's table
    // the names of both long ones' tags, as the tag table hands them over.
    std::vector<int> exportIds{1, 2, 4};
    QStringList tableNames{TSDBConn::tag_list[0].tag_name, TSDBConn::tag_list[1].tag_name};
    for (std::size_t k = 0; k < 2; ++k) {
        const vontrel::TagInfo& tag = TSDBConn::tag_list.at(kFirstLongIndex + kLongIndexStep * k);
        if (k == 0)
            exportIds.push_back(tag.tag_id);
        tableNames << tag.tag_name.trimmed();
    }
    Widgets w;
    for (int rep = 0; rep < reps; ++rep) {
        // Destroys the previous repetition's widgets before new ones are built, so at most one set
        // is alive at a time.
        w = Widgets{};
        settle();
        runSteps(w, exportIds, tableNames);
    }
    // VmHWM is the peak resident size of the whole process.
    fmt::print("memory peak {:.1f}\n", statusMb("VmHWM:"));
    fmt::print("memory rss {:.1f}\n", statusMb("VmRSS:"));
    fmt::print("memory heap {:.1f}\n", heapInUseMb());
    return 0;
}

}  // namespace bench
