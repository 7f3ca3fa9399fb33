#pragma once

#include <vector>

class QListWidget;

namespace taglist {

enum class TakenBy { InPlace, Refill };

// Whether `taken` rows of a list of `rows` rows, `hidden` of them hidden, are taken out one by
// one where they are, or by refilling the list once with the rows that stay. Costs are counted in
// rows of a refill: one row taken where it is costs about 64 (signals, the view, moving the later
// entries) plus one for every persistent index, and the view keeps one for each hidden row; a
// refill costs every row, and a hidden row about three, as it is hidden again. A single row is
// always taken where it is: that costs no more than a pass, and the rest keep their selection
// (a double-click with Ctrl held moves one row and leaves the others selected).
bool takesInPlace(int rows, int hidden, int taken);

// Takes `rows` (ascending, each once) out of `list`, which has `hiddenRows` hidden rows, at the
// cost of about one pass at most. The rows that stay keep their order. After a refill they are
// new entries: none of them is selected or current, and the view has forgotten which of them
// were hidden.
TakenBy takeRows(QListWidget* list, const std::vector<int>& rows, int hiddenRows);

}  // namespace taglist
