/*
 * Builds a label parented to `parent`, which owns it, in Arial with the style's weight, its colour
 * set through the WindowText palette role, and its alignment.
 */
#include "app/screen_label.h"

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

}  // namespace hd
