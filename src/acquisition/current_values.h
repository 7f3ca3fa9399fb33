#pragma once

#include "shared/shared_state.h"
#include "support/float_matrix.h"

#include <map>
#include <vector>

namespace acquisition {

// The last value of `column` that is not NaN, or NaN when there is none.
double newest_value(ColumnView column);

// Each row's Current: the newest value of its tag's column in `data` (found through
// `address`), NaN for an empty row, a tag without a column, or a column without values.
void set_newest_values(std::vector<TableDatum>& rows, const std::map<int, int>& address,
                       const FloatMatrix& data);

// Every row's Current to NaN.
void clear_current_values(std::vector<TableDatum>& rows);

}  // namespace acquisition
