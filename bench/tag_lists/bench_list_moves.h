#pragma once

// The export tab's Shift ranges, moves and hand-over from the plot at a large plant's scale,
// each beside a plain pair of QListWidgets doing the same in one batch.

#include <string>
#include <vector>

namespace bench {

struct MoveRowsOptions {
    std::vector<int> sizes;      // catalogue sizes
    std::vector<int> ranges;     // Shift range lengths
    std::vector<int> counts;     // rows moved by ">>" and "<<", besides all of them
    int reps = 1;
    double capSeconds = 60;      // a row's process is stopped after this
};

// Runs each row in a process of its own (this program again, with --moves-row), so that a row
// that would take minutes is cut off after capSeconds and shown as "> N s".
void printMoveRows(const MoveRowsOptions& options);

// The process of one row: prints "plain <ms>" and "export <ms>" for each repetition as it ends.
// Fails (non-zero) when a result is wrong.
int runMoveRow(const std::string& row, int tags, int reps);

}  // namespace bench
