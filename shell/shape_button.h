#pragma once
// A picture button: the face picture of a resource slot with the caption drawn
// over it. A face of another size is stretched with its corners kept. "\r\n"
// in a caption starts a second line.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace hd {

// A disabled button is drawn faded to this opacity.
inline constexpr qreal kDisabledButtonOpacity = 0.45;

class ShapeButton : public QAbstractButton {
public:
    ShapeButton(const QString& objectName, const QString& caption, QWidget* parent);
    void setFace(const QPixmap& face);
    const QPixmap& face() const { return face_; }
    void setCaptionColour(const QColor& colour);
    const QColor& captionColour() const { return captionColour_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const QPixmap& fittedFace();

    QPixmap face_;
    QPixmap fitted_;  // the face at the button's size
    QColor captionColour_;
};

}  // namespace hd
