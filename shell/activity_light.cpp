/*
 * Draws a small round lamp, a disc shaded from white to a settable end colour with a thin dark
 * outline, on a transparent background.
 */
#include "shell/activity_light.h"

#include <QPainter>
#include <QRadialGradient>

namespace hd {

ActivityLight::ActivityLight(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ActivityLight::setEndColour(const QColor& colour) {
    endColour_ = colour;
    update();
}

void ActivityLight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc is inset by 1 pixel so the 1-pixel outline stays inside the widget. On a 20-pixel
    // widget the disc is 18 wide and the highlight centre sits at x = 1 + 18 × 0.35 = 7.3.
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Lit from the upper left, like a lamp behind a domed glass.
    QRadialGradient glass(disc.left() + disc.width() * 0.35, disc.top() + disc.height() * 0.3,
                          disc.width() * 0.75);
    glass.setColorAt(0, Qt::white);
    glass.setColorAt(1, endColour_);
    painter.setPen(QPen(QColor(0, 0, 0, 140), 1));
    painter.setBrush(glass);
    painter.drawEllipse(disc);
}

}  // namespace hd
