#pragma once
// What the connection-way and window-size dialogs share: a small borderless
// window on a white gradient, centred on the main screen, with a heading and
// the buttons "Ok" and "Anuluj". It opens modally from a 1 ms timer of its
// own, so that the options menu has closed before it is shown.

#include <QLabel>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include "app/layout.h"
#include "app/shape_button.h"
#include "session/dispatch_targets.h"

namespace hd {

// The places of the shared controls in the 800 x 600 window; the larger
// windows scale every figure by 1.28 or 1.6.
struct DialogDesign {
    QSize client;
    ControlPlacement heading;
    ControlPlacement ok;
    ControlPlacement cancel;
};

class SettingsDialog : public QWidget, public TimedDialogTarget {
public:
    SettingsDialog(const QString& objectName, const QString& title, const QString& heading);

    QLabel* Label1;
    ShapeButton* B_OK;
    ShapeButton* B_ANULUJ;
    QTimer* OpenTimer;

    void startOpenTimer() override { OpenTimer->start(); }
    void pressLeaveButton() override { B_ANULUJClick(); }

protected:
    // Sizes the dialog, places the heading and the buttons and centres the
    // dialog on the main screen.
    void layoutDialog(const DialogDesign& design);
    static void placeScaled(QWidget& control, const ControlPlacement& design);
    // Text on the white background.
    static QLabel* makeDialogLabel(const QString& objectName, const QString& text, QWidget* parent,
                                   bool bold, Qt::Alignment alignment);

    virtual void FormShow() = 0;
    virtual void B_OKClick() = 0;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void B_ANULUJClick() { close(); }
    void showModally();
};

}  // namespace hd
