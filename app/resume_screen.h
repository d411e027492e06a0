#pragma once
// The resume screen: shown when an established link breaks. It reconnects by
// itself (the dispatcher counts the attempts), and once the link is back it
// restarts the work of the screens that were open. "Przerwij" gives up.

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "dispatch/dispatch_targets.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_Wznawianie : public QWidget, public ResumeTarget {
public:
    TForm_Wznawianie();

    QLabel* Label1;
    QLabel* L_PROBA;
    ShapeButton* B_BREAK;
    QTimer* TimerOpen;
    QTimer* Timer;  // the animation of the dots

    bool resumed() const { return resumed_; }
    bool broken() const { return broken_; }
    uint32_t attempts() const { return attempts_; }

    void pressLeaveButton() override { B_BREAKClick(); }
    void startOpenTimer() override { TimerOpen->start(); }
    uint32_t countAttempt() override { return ++attempts_; }
    void markResumedAndClose() override;
    void breakOff() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormShow();
    void FormActivate();
    void FormClose();
    void TimerTimer();
    void B_BREAKClick();
    void applyLayout();
    void restartOpenScreens();

    bool resumed_ = false;
    bool broken_ = false;
    uint32_t attempts_ = 0;
    int animationStep_ = 0;
};

}  // namespace hd
