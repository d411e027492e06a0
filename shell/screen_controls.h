#pragma once
// Controls that many screens make alike.

#include <QColor>
#include <QLabel>
#include <QTimer>
#include <functional>

namespace hd {

struct LabelStyle {
    QColor colour = Qt::white;
    bool bold = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// Arial text in one colour on the screen's background; the layouts set
// position and size.
QLabel* makeLabel(const QString& objectName, const QString& text, QWidget* parent,
                  const LabelStyle& style = {});

// Runs `onClick` when the control is clicked with the left button while it is
// enabled: for panels and labels that act as buttons.
void onLeftClick(QWidget& control, std::function<void()> onClick);

// A stopped single-shot timer of 1 ms, by which a screen opens or closes itself
// from the event loop rather than inside the caller.
QTimer* makeScreenTimer(const QString& objectName, QObject* parent);

}  // namespace hd
