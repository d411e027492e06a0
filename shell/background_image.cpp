/*
 * Paints the background picture and lets a left-button press drag the whole window. A press first
 * asks the window system to move the window. Only when that is refused does it record the
 * pointer's offset from the window's corner. Mouse moves then follow that offset until a release
 * clears it.
 */
#include "shell/background_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace hd {

BackgroundImage::BackgroundImage(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackgroundImage::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void BackgroundImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A picture of exactly the widget's size is drawn unscaled. Any other picture is stretched
    // over black, because the opaque-paint attribute leaves no background filled for it.
    if (picture_.size() == size()) {
        painter.drawPixmap(0, 0, picture_);
        return;
    }
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture_);
}

void BackgroundImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) return;
    // For example, a press at (500, 300) on a window at (400, 200) stores (100, 100), so a move to
    // (520, 310) puts the window at (420, 210).
    dragOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void BackgroundImage::mouseMoveEvent(QMouseEvent* event) {
    if (!dragOffset_) return QWidget::mouseMoveEvent(event);
    window()->move(event->globalPosition().toPoint() - *dragOffset_);
}

void BackgroundImage::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace hd
