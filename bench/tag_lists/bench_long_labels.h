#pragma once

// The tag lists with a catalogue that holds a few very long labels (descriptions and names of
// megabytes, as some plants' databases hold them) against the same catalogue with short labels
// only: the export tab, its two lists, the selection dialog and its list.

#include <string>
#include <vector>

namespace bench {

struct LongLabelOptions {
    int tags = 0;                 // catalogue size
    std::vector<int> labelChars;  // the long labels' lengths, in characters
    int reps = 1;
};

// Runs the short and the long catalogue each in a process of its own (this program again, with
// --labels-row), so that each one's memory is its own, and prints them side by side.
void printLongLabelRows(const LongLabelOptions& options);

// The process of one catalogue, `row` "short" or "long:<chars>:<chars>...": prints "step <i>
// <ms>" for each step of each repetition, then its memory as "memory <what> <MB>".
int runLongLabelRow(const std::string& row, int tags, int reps);

}  // namespace bench
