#include "screens/kit/value_label.h"

#include <QPainter>
#include <algorithm>

#include "dispatch/dispatch_actions.h"
#include "shell/layout.h"

namespace hd {
namespace {

const QColor kHalo(226, 232, 240);
// Below this luminance (of 255) a colour does not stand out from the dark
// background: blue, black and maroon do not, red and green do.
constexpr double kDarkLuminance = 40;

double luminance(const QColor& colour) {
    return 0.2126 * colour.red() + 0.7152 * colour.green() + 0.0722 * colour.blue();
}

}  // namespace

ValueLabel::ValueLabel(const QString& objectName, const QColor& colour, QWidget* parent)
    : QLabel(parent), halo_(luminance(colour) < kDarkLuminance) {
    setObjectName(objectName);
    // fitFontSize measures plain Arial: the label draws what it measured.
    setFont(QFont(QStringLiteral("Arial")));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ValueLabel::fitText(int limit) {
    const int size = std::max(1, fitFontSize(limit, *this));
    if (size == fittedSize_) return;
    fittedSize_ = size;
    QFont fitted = font();
    fitted.setPixelSize(fontPixels(size));
    setFont(fitted);
}

void ValueLabel::paintEvent(QPaintEvent* event) {
    if (!halo_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = contentsRect();
    const int offset = std::max(1, font().pixelSize() / 24);
    painter.setPen(kHalo);
    for (const QPoint shift :
         {QPoint(-offset, 0), QPoint(offset, 0), QPoint(0, -offset), QPoint(0, offset)})
        painter.drawText(area.translated(shift), static_cast<int>(alignment()), text());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, static_cast<int>(alignment()), text());
}

}  // namespace hd
