#pragma once
// The frame of the program's small dialogs: a borderless window on a light
// gradient with an edge, sized from its 800 x 600 design for the window size,
// centred on the main screen, with a heading and the buttons "Ok" and
// "Anuluj". It is shown modally; "Anuluj" only closes and is the leaving
// button.

#include <QColor>
#include <QLabel>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <type_traits>
#include <utility>

#include "dispatch/dispatch_targets.h"
#include "shell/layout.h"
#include "shell/shape_button.h"

namespace hd {

// The places of the frame's controls in the 800 x 600 window; the larger
// windows scale every figure by 1.28 or 1.6.
struct DialogDesign {
    QSize client;
    ControlPlacement heading;
    ControlPlacement ok;
    ControlPlacement cancel;
};

// What tells the dialogs apart at a glance.
struct DialogLook {
    QColor fillBottom;  // of the gradient from white
    QColor heading;
};

// The dialogs' light gradient from white to `fillBottom`, with an edge.
void paintDialogFill(QWidget& dialog, const QColor& fillBottom);
// Moves the dialog to the middle of the main screen.
void centreOnMainScreen(QWidget& dialog);

class SmallDialog : public QWidget {
public:
    QLabel* Label1;  // the heading
    ShapeButton* B_OK;
    ShapeButton* B_ANULUJ;

protected:
    SmallDialog(const QString& objectName, const QString& title, const QString& heading,
                const DialogLook& look);

    // Sizes the dialog, places the heading and the buttons and centres the
    // dialog on the main screen.
    void layoutFrame(const DialogDesign& design);
    // A stopped 1 ms timer that shows the dialog modally, so that whatever
    // starts it has closed first.
    QTimer* makeOpenTimer();

    // Sets or clears the dialog's visible flag.
    virtual void markShown(bool shown) = 0;
    virtual void FormShow() = 0;
    virtual void B_OKClick() = 0;
    void B_ANULUJClick() { close(); }
    void showModally();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fillBottom_;
};

// A dialog of the kind `Target` on the frame `Frame`.
template <class Target, class Frame = SmallDialog>
class SmallDialogOf : public Frame, public Target {
    static_assert(std::is_base_of_v<SmallDialog, Frame>);

public:
    void pressLeaveButton() override { this->B_ANULUJClick(); }

protected:
    using Frame::Frame;
    void markShown(bool shown) override { this->setVisibleFlag(shown); }
};

// A dialog on the frame `Frame` that opens from its own 1 ms timer.
template <class Frame = SmallDialog>
class TimedSmallDialog : public SmallDialogOf<TimedDialogTarget, Frame> {
public:
    QTimer* OpenTimer;

    void startOpenTimer() override { OpenTimer->start(); }

protected:
    template <class... Args>
    explicit TimedSmallDialog(Args&&... args)
        : SmallDialogOf<TimedDialogTarget, Frame>(std::forward<Args>(args)...),
          OpenTimer(this->makeOpenTimer()) {}
};

}  // namespace hd
