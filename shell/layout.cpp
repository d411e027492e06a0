/*
 * Scales figures of the 800 x 600 design to the window and places controls with them. Every
 * figure, heights and font sizes included, is scaled by the window's width alone, using integer
 * arithmetic that drops the fraction.
 */
#include "shell/layout.h"

#include <QWidget>

namespace hd {
namespace {

constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 600;

}  // namespace

int fontPixels(int points) {
    // Points to pixels at 96 per 72, rounded to the nearest pixel. For example, 28 points gives
    // (2688 + 36) / 72 = 37 pixels.
    return (points * 96 + 36) / 72;
}

void place(QWidget& control, const ControlPlacement& placement) {
    control.setGeometry(placement.left, placement.top, placement.width, placement.height);
    QFont font = control.font();
    font.setPixelSize(fontPixels(placement.fontSize));
    control.setFont(font);
}

double windowScale() {
    return static_cast<double>(globalSettings.windowWidth) / kDesignWidth;
}

int scaledToWindow(int design) {
    // Multiplying before dividing drops the fraction only once. At width 1024, 323 becomes 330752
    // / 800 = 413.
    return design * globalSettings.windowWidth / kDesignWidth;
}

QSize scaledToWindow(QSize design) {
    return {scaledToWindow(design.width()), scaledToWindow(design.height())};
}

ControlPlacement scaledToWindow(const ControlPlacement& design) {
    return {scaledToWindow(design.left), scaledToWindow(design.top), scaledToWindow(design.width),
            scaledToWindow(design.height), scaledToWindow(design.fontSize)};
}

void placeScaled(QWidget& control, const ControlPlacement& design) {
    place(control, scaledToWindow(design));
}

QRect scaledDesignArea() {
    const int height = scaledToWindow(kDesignHeight);
    // At 1280 wide the design is 600 * 1280 / 800 = 960 high. In a 1024-high window it therefore
    // starts (1024 - 960) / 2 = 32 pixels down.
    return {0, (globalSettings.windowHeight - height) / 2, scaledToWindow(kDesignWidth), height};
}

}  // namespace hd
