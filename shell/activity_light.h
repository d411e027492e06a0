#pragma once
// A screen's round activity light: a gradient from white to its end colour,
// which the dispatcher switches between grey and red as the link stays alive.

#include <QColor>
#include <QWidget>

namespace hd {

class ActivityLight : public QWidget {
public:
    ActivityLight(const QString& objectName, QWidget* parent);
    void setEndColour(const QColor& colour);
    const QColor& endColour() const { return endColour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor endColour_{Qt::gray};
};

}  // namespace hd
