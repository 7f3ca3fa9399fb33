#pragma once

#include <optional>

// The width rule of the two flexible columns (tag name, description), apart from the widget.
namespace table_widths {

struct FlexWidths {
    int tag_name;
    int description;
};

// Widths for the flexible columns when the space the fixed columns leave is to be shared, or
// nullopt when they keep their widths: too little room (100 px or less), or a manual width
// the user set that still does not fit. An odd pixel goes to the description.
std::optional<FlexWidths> sharedFlexWidths(int viewportWidth, int fixedTotal, int currentFlex,
                                           bool userResizedFlex);

}  // namespace table_widths
