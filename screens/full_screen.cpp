/*
 * Base for screens that fill the window. It scales 800 x 600 design placements to the window width
 * and sets up a black frameless window with a panel and background image. It routes Qt's show,
 * activation and close events into FormShow, FormActivate and FormClose. Closing is refused until
 * mayClose_ is set.
 */
#include "screens/full_screen.h"

#include <QCloseEvent>

#include "app/main_form.h"
#include "app/screen_library.h"
#include "session/session_context.h"

namespace hd {
namespace {

constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 600;

int scaled(int design) {
    // Scales by width only, truncating: in a 1024-wide window, 300 becomes 300 × 1024 / 800 = 384.
    return design * globalSettings.windowWidth / kDesignWidth;
}

}  // namespace

ControlPlacement scaledToWindow(const ControlPlacement& design) {
    return {scaled(design.left), scaled(design.top), scaled(design.width), scaled(design.height),
            scaled(design.fontSize)};
}

FullScreen::FullScreen(const QString& objectName, const QString& title)
    : Panel(new QWidget(this)), Tlo(new BackgroundImage(QStringLiteral("Tlo"), Panel)) {
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowFlag(Qt::FramelessWindowHint);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    Panel->setObjectName(QStringLiteral("Panel"));
    // The screens lie exactly over the main screen: their background does not drag.
    Tlo->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FullScreen::layoutFrame(int backgroundSlot) {
    setFixedSize(globalSettings.windowWidth, globalSettings.windowHeight);
    const int panelHeight = scaled(kDesignHeight);
    // The panel keeps the design's proportion and is centred vertically: 1024 × 768 gives a
    // 768-high panel at top 0.
    Panel->setGeometry(0, (height() - panelHeight) / 2, width(), panelHeight);
    Tlo->setGeometry(Panel->rect());
    Tlo->setPicture(screenPicture(backgroundSlot));
    move(sessionContext().mainForm().pos());
}

void FullScreen::placeScaled(QWidget& control, const ControlPlacement& design) {
    place(control, scaledToWindow(design));
}

void FullScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shows from the window system, such as a restore, don't run FormShow again.
    if (event->spontaneous()) return;
    // Each programmatic showing blocks closing anew.
    mayClose_ = false;
    FormShow();
    raise();
    activateWindow();
}

void FullScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void FullScreen::closeEvent(QCloseEvent* event) {
    if (!mayClose_) {
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

}  // namespace hd
