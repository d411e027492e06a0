#include "shell/screen_controls.h"

namespace hd {

QLabel* makeLabel(const QString& objectName, const QString& text, QWidget* parent,
                  const LabelStyle& style) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    QFont font(QStringLiteral("Arial"));
    font.setBold(style.bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.colour);
    label->setPalette(palette);
    label->setAlignment(style.alignment);
    return label;
}

QTimer* makeScreenTimer(const QString& objectName, QObject* parent) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(objectName);
    timer->setInterval(1);
    timer->setSingleShot(true);
    return timer;
}

}  // namespace hd
