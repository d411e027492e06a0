/*
 * Draws a button from a picture face with a centred caption that may span several lines. A face
 * whose size differs from the button is stretched once into a cached pixmap by border drawing,
 * with its corners kept unscaled. setFace and every resize clear that cache. Hover and press tint
 * a copy of the face on each paint, and disabled buttons are drawn faded without a tint.
 */
#include "shell/shape_button.h"

#include <QtWidgets/qdrawutil.h>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace hd {
namespace {

const QColor kCaption(244, 247, 250);
const QColor kCaptionShadow(0, 0, 0, 120);
const QColor kHoverTint(255, 255, 255, 26);
const QColor kPressedTint(0, 0, 0, 70);

QPixmap tinted(const QPixmap& face, const QColor& tint) {
    QPixmap result = face;
    QPainter painter(&result);
    // SourceAtop paints the tint only where the face is opaque, so transparent corners stay clear.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(result.rect(), tint);
    return result;
}

}  // namespace

ShapeButton::ShapeButton(const QString& objectName, const QString& caption, QWidget* parent)
    : QAbstractButton(parent), captionColour_(kCaption) {
    setObjectName(objectName);
    setText(caption);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setBold(true);
    setFont(captionFont);
}

void ShapeButton::setFace(const QPixmap& face) {
    face_ = face;
    fitted_ = QPixmap();
    update();
}

void ShapeButton::setCaptionColour(const QColor& colour) {
    captionColour_ = colour;
    update();
}

void ShapeButton::resizeEvent(QResizeEvent* event) {
    fitted_ = QPixmap();
    QAbstractButton::resizeEvent(event);
}

const QPixmap& ShapeButton::fittedFace() {
    // A null face, or one already of the button's size, is used directly and nothing is cached.
    if (face_.isNull() || face_.size() == size()) return face_;
    if (fitted_.isNull()) {
        fitted_ = QPixmap(size());
        fitted_.fill(Qt::transparent);
        QPainter painter(&fitted_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The corner is a third of the shorter side. A 150 x 50 face keeps 16-pixel borders
        // unscaled while its middle stretches to the button.
        const int corner = std::min(face_.width(), face_.height()) / 3;
        const QMargins margins(corner, corner, corner, corner);
        qDrawBorderPixmap(&painter, rect(), margins, face_);
    }
    return fitted_;
}

void ShapeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) painter.setOpacity(kDisabledButtonOpacity);
    const QPixmap& face = fittedFace();
    if (isEnabled() && (isDown() || underMouse()))
        painter.drawPixmap(0, 0, tinted(face, isDown() ? kPressedTint : kHoverTint));
    else
        painter.drawPixmap(0, 0, face);

    QString caption = text();
    // Captions such as "TRANSMISJA\r\nSZYBKA" become plain line feeds, on which drawText splits
    // lines.
    caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The face keeps its lowest pixels for its shadow; centre on the body above.
    QRect area = rect().adjusted(0, 0, 0, -2);
    // A pressed button moves its caption one pixel down. The shadow is then drawn one pixel below
    // the caption, in translucent black.
    if (isDown()) area.translate(0, 1);
    painter.setPen(kCaptionShadow);
    painter.drawText(area.translated(0, 1), Qt::AlignCenter, caption);
    painter.setPen(captionColour_);
    painter.drawText(area, Qt::AlignCenter, caption);
}

}  // namespace hd
