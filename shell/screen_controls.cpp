/*
 * Makes the labels, click handlers and timers that the screens share. onLeftClick installs an
 * event filter parented to the control, so the filter lives and dies with the control. The filter
 * turns a left-button release on an enabled control into a call of the callback.
 */
#include "shell/screen_controls.h"

#include <QMouseEvent>

namespace hd {
namespace {

class LeftClickFilter : public QObject {
public:
    LeftClickFilter(QWidget& control, std::function<void()> onClick)
        : QObject(&control), control_(control), onClick_(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &control_ || event->type() != QEvent::MouseButtonRelease)
            return QObject::eventFilter(watched, event);
        // Every release on the control is consumed, including right-button ones and those on a
        // disabled control. The control itself never receives a release.
        if (control_.isEnabled() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            onClick_();
        return true;
    }

private:
    QWidget& control_;
    std::function<void()> onClick_;
};

}  // namespace

QLabel* makeLabel(const QString& objectName, const QString& text, QWidget* parent,
                  const LabelStyle& style) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // No font size is set here; the layouts set it when they place the label.
    QFont font(QStringLiteral("Arial"));
    font.setBold(style.bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.colour);
    label->setPalette(palette);
    label->setAlignment(style.alignment);
    return label;
}

void onLeftClick(QWidget& control, std::function<void()> onClick) {
    control.installEventFilter(new LeftClickFilter(control, std::move(onClick)));
}

QTimer* makeScreenTimer(const QString& objectName, QObject* parent) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(objectName);
    timer->setInterval(1);
    // A single-shot timer fires once per start. The caller connects its timeout and starts it.
    timer->setSingleShot(true);
    return timer;
}

}  // namespace hd
