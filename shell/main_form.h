#pragma once
// The main screen: two large buttons to the fast (diagnosis) and slow (blink
// code) transmissions, three small ones to the options, the help and the end
// of the program. It owns the timer on which the event dispatcher runs.

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "shell/background_image.h"
#include "shell/shape_button.h"

namespace hd {

class ScreenSet;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(const ScreenSet& screens);

    QWidget* Panel;
    BackgroundImage* Tlo;
    ShapeButton* B_SZYBKIE;
    ShapeButton* B_WOLNE;
    ShapeButton* B_OPCJE;
    ShapeButton* B_POMOC;
    ShapeButton* B_KONIEC;
    // Interval 1 ms, stopped; the session thread starts it to deliver an event.
    QTimer* Timer;

    // The end colours of the activity lights.
    const QColor activityRed{255, 0, 0};
    const QColor activityGrey{0xAA, 0xA9, 0xA9};

    // Lays the screen out for the current window size and centres it on the display.
    void applyLayout();

signals:
    // The main screen is closing: the session ends and the other screens go
    // before the screen resource library is unloaded.
    void closing();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void saveWindowSize();
    void B_SZYBKIEClick();
    void B_WOLNEClick();
    void B_OPCJEClick();
    void B_POMOCClick();
    void B_KONIECClick();

    const ScreenSet& screens_;
};

}  // namespace hd
