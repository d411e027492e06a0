/*
 * Provides the frame of every full screen. `Panel` holds the background `Tlo` and the `Decoration`
 * overlay, and the screens' controls are added to it later. `layoutFrame` and `layoutSmallFrame`
 * size the window, the panel and both layers, and move the screen over the main form. The show,
 * activation and close events call the `FormShow`, `FormActivate` and `FormClose` hooks.
 * `mayClose_` is reset on each show, so only `allowClose` lets the screen close.
 */
#include "screens/kit/full_screen.h"

#include <QCloseEvent>
#include <QPainter>

#include "dispatch/session_context.h"
#include "shell/main_form.h"
#include "shell/screen_library.h"
#include "shell/shape_button.h"

namespace hd {
namespace {

// The alpha of 9 leaves the panel fill almost transparent.
const QColor kPanelFill(255, 255, 255, 9);
const QColor kPanelEdge(120, 145, 175, 70);
const QColor kNameColour(233, 238, 244);
const QColor kAccent(63, 167, 214);

}  // namespace

// Ignores the mouse, so clicks reach whatever lies beneath it.
class FullScreen::Decoration : public QWidget {
public:
    explicit Decoration(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    std::vector<QRect> groupPanels;
    bool programName = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Painting uses design coordinates; a pen width of 1/scale keeps the edge one device pixel
        // wide at any scale.
        const double scale = windowScale();
        painter.scale(scale, scale);
        painter.setPen(QPen(kPanelEdge, 1 / scale));
        painter.setBrush(kPanelFill);
        for (const QRect& panel : groupPanels)
            painter.drawRoundedRect(panel, 10, 10);
        // The name is drawn only after `showProgramName`.
        if (!programName) return;
        QFont name(QStringLiteral("Arial"));
        name.setBold(true);
        name.setPixelSize(40);
        painter.setFont(name);
        painter.setPen(kNameColour);
        painter.drawText(QPointF(40, 84), QStringLiteral("Harmodyne"));
        painter.fillRect(QRectF(42, 98, 56, 3), kAccent);
    }
};

FullScreen::FullScreen(const QString& objectName, const QString& title)
    : Panel(new QWidget(this)),
      Tlo(new BackgroundImage(QStringLiteral("Tlo"), Panel)),
      decoration_(new Decoration(Panel)) {
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowFlag(Qt::FramelessWindowHint);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // Black fills any part of the window that `Panel` does not cover.
    setAutoFillBackground(true);
    Panel->setObjectName(QStringLiteral("Panel"));
    // The screens lie exactly over the main screen: their background does not drag.
    Tlo->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FullScreen::layoutFrame(int backgroundSlot) {
    setFixedSize(globalSettings.windowWidth, globalSettings.windowHeight);
    Panel->setGeometry(scaledDesignArea());
    Tlo->setGeometry(Panel->rect());
    Tlo->setPicture(screenPicture(backgroundSlot));
    decoration_->setGeometry(Panel->rect());
    // Screen and main form share the same top-left corner.
    move(sessionContext().mainForm().pos());
}

void FullScreen::layoutSmallFrame(int backgroundSlot, const QRect& design) {
    setFixedSize(scaledToWindow(design.size()));
    Panel->setGeometry(rect());
    Tlo->setGeometry(Panel->rect());
    Tlo->setPicture(screenPicture(backgroundSlot));
    decoration_->setGeometry(Panel->rect());
    // The origin is the main form's position, plus the scaled design area's offset, plus
    // `design`'s own scaled top-left corner.
    move(sessionContext().mainForm().pos() + scaledDesignArea().topLeft() +
         QPoint(scaledToWindow(design.left()), scaledToWindow(design.top())));
}

void FullScreen::setGroupPanels(std::vector<QRect> design) {
    decoration_->groupPanels = std::move(design);
}

void FullScreen::showProgramName() {
    decoration_->programName = true;
}

void FullScreen::placeButton(ShapeButton& button, const ControlPlacement& design, int faceSlot) {
    placeScaled(button, design);
    button.setFace(screenPicture(faceSlot));
}

void FullScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shows caused by the window system, such as restoring a minimised window, do not rerun
    // `FormShow`.
    if (event->spontaneous()) return;
    // The close gate is closed again on each show.
    mayClose_ = false;
    FormShow();
    raise();
    activateWindow();
}

void FullScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the change to active calls the hook, not the loss of activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void FullScreen::closeEvent(QCloseEvent* event) {
    // An ignored close keeps the screen open, for example when the window is closed any way other
    // than the back button.
    if (!mayClose_) {
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

}  // namespace hd
