#include "shell/layout.h"

#include <QWidget>

namespace hd {

int fontPixels(int points) {
    return (points * 96 + 36) / 72;
}

void place(QWidget& control, const ControlPlacement& placement) {
    control.setGeometry(placement.left, placement.top, placement.width, placement.height);
    QFont font = control.font();
    font.setPixelSize(fontPixels(placement.fontSize));
    control.setFont(font);
}

}  // namespace hd
