#pragma once
// The labels of the screens: Arial text in one colour on the screen's
// background; the layouts set position and size.

#include <QColor>
#include <QLabel>

namespace hd {

struct LabelStyle {
    QColor colour = Qt::white;
    bool bold = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

QLabel* makeLabel(const QString& objectName, const QString& text, QWidget* parent,
                  const LabelStyle& style = {});

}  // namespace hd
