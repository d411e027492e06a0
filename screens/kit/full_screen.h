#pragma once
// A full-size diagnostic screen: borderless, over the main screen, with its
// background on a panel that fills the window (1280 x 960, centred vertically,
// at the largest size). Controls lie on Panel in the coordinates of the
// 800 x 600 design, scaled to the window size. The screen closes only after
// its back button has allowed it.

#include <QRect>
#include <QWidget>
#include <vector>

#include "shell/background_image.h"
#include "shell/layout.h"

namespace hd {

class ShapeButton;

class FullScreen : public QWidget {
public:
    FullScreen(const QString& objectName, const QString& title);

    QWidget* Panel;
    BackgroundImage* Tlo;

protected:
    // Sizes the window and its panel, shows the background picture of `slot`
    // and moves the screen to the main screen's left and top.
    void layoutFrame(int backgroundSlot);
    // The same for a smaller screen (those on slot 4), over the place
    // `design` of the 800 x 600 design of the screen beneath.
    void layoutSmallFrame(int backgroundSlot, const QRect& design);
    // Places the button and gives it the face of `faceSlot`.
    void placeButton(ShapeButton& button, const ControlPlacement& design, int faceSlot);
    void allowClose() { mayClose_ = true; }

    // Drawn over the background, under the controls: rounded panels that
    // group controls (in design coordinates), and the program's name in the
    // upper left as on the main screen.
    void setGroupPanels(std::vector<QRect> design);
    void showProgramName();

    virtual void FormShow() = 0;
    // Each time the screen becomes the active window.
    virtual void FormActivate() {}
    virtual void FormClose() {}

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // FormCloseQuery: closing only when the back button has allowed it.
    void closeEvent(QCloseEvent* event) override;

private:
    class Decoration;

    Decoration* decoration_;
    bool mayClose_ = false;
};

}  // namespace hd
