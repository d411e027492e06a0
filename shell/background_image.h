#pragma once
// A screen's background picture. Pressing the left mouse button on it drags
// the whole window, as a title bar would.

#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <optional>

namespace hd {

class BackgroundImage : public QWidget {
public:
    BackgroundImage(const QString& objectName, QWidget* parent);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
    // Where the pointer holds the window, while we move it ourselves because
    // the window system cannot.
    std::optional<QPoint> dragOffset_;
};

}  // namespace hd
