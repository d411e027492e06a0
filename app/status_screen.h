#pragma once
// The connection status screen: shown over the function menu while a
// connection is being made, with the port in use, the unit's address and name
// and the line of the current attempt. It opens and closes from its own
// timers, which the function menu starts.

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "dispatch/dispatch_targets.h"
#include "shell/background_image.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_Status : public QWidget, public StatusTarget {
public:
    TForm_Status();

    BackgroundImage* Tlo;
    QLabel* L_STATUS;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* L_PORT;
    QLabel* L_NAZWA;
    QLabel* L_ADRES;
    QLabel* L_PROBA;
    ShapeButton* B_CLOSE;
    QTimer* TimerOpen;
    QTimer* TimerClose;

    uint32_t attempts() const { return attempts_; }

    void pressLeaveButton() override { B_CLOSEClick(); }
    uint32_t countAttempt() override { return ++attempts_; }
    void showAttemptLine(const QString& line) override;
    void startOpenTimer() override { TimerOpen->start(); }
    void startCloseTimer() override { TimerClose->start(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void B_CLOSEClick();
    void applyLayout();

    uint32_t attempts_ = 0;
};

}  // namespace hd
