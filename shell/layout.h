#pragma once
// How the screens are sized for the window. They are drawn for the 800 x 600
// window; at the larger sizes every figure of that design is multiplied by
// 1.28 or 1.6 and its fraction cut off. The few figures that are set for each
// window size instead are read from per-size tables.

#include <QRect>
#include <QSize>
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

// The window's width over the design's.
double windowScale();

// Figures of the 800 x 600 design at the current window size.
int scaledToWindow(int design);
QSize scaledToWindow(QSize design);
ControlPlacement scaledToWindow(const ControlPlacement& design);

// Places the control at its place in the design, scaled to the window.
void placeScaled(QWidget& control, const ControlPlacement& design);

// Where the whole 800 x 600 design lies in the window: scaled, and centred
// vertically in the window of 1280 x 1024, whose proportions differ.
QRect scaledDesignArea();

// The row of the current window size; a table has one row per window size,
// in the order of kWindowSizes.
template <class Row>
const Row& rowForWindowSize(const std::array<Row, kWindowSizes.size()>& table) {
    return table[windowSizeIndex(globalSettings.windowWidth)];
}

}  // namespace hd
