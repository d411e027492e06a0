#pragma once
// Helpers for the per-size layout tables of the screens. A table has one row
// per window size, in the order of kWindowSizes.

#include <array>

#include "config/global_settings.h"
#include "config/window_sizes.h"

class QWidget;

namespace hd {

// Left, top, width, height and font size of one control. Font sizes are in
// points at 96 dots per inch, the unit of the screens' design.
struct ControlPlacement {
    int left;
    int top;
    int width;
    int height;
    int fontSize;
};

int fontPixels(int points);

// Moves and sizes the control and sets its font size.
void place(QWidget& control, const ControlPlacement& placement);

// The row of the current window size.
template <class Row>
const Row& rowForWindowSize(const std::array<Row, kWindowSizes.size()>& table) {
    return table[windowSizeIndex(globalSettings.windowWidth)];
}

}  // namespace hd
