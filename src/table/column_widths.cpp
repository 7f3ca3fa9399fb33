/*
 * Splits the width the fixed columns leave equally between the two flexible columns, or declines
 * when room is short.
 */
#include "table/column_widths.h"

#include "table/table_constants.h"

namespace table_widths {

std::optional<FlexWidths> sharedFlexWidths(int viewportWidth, int fixedTotal, int currentFlex,
                                           bool userResizedFlex)
{
    const int remaining = viewportWidth - fixedTotal;
    if (remaining <= table_const::MIN_SHARED_SPACE_PX)
        return std::nullopt;
    // A manual width is only overridden when it no longer fits in the remaining space.
    if (userResizedFlex && currentFlex > remaining)
        return std::nullopt;
    const int half = remaining / 2;  // remaining > 0 here, so this floors
    return FlexWidths{half, remaining - half};
}

}  // namespace table_widths
