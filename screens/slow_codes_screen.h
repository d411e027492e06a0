#pragma once
// The blink codes of an old unit, read or cleared through the interface alone:
// each step is one interface-only run. After the line set-up the user switches
// the ignition off and on; each further step then reads one four-digit code
// (after a clear: one output test, as an element number), digit by digit,
// until the unit reports 0000. The list goes on to printing and saving
// through the vehicle data dialog.

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <array>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/full_screen.h"
#include "shell/shape_button.h"

namespace hd {

// The form's tag: what the choice screen opened it for.
enum class SlowCodesMode { Reading = 0, Clearing = 1 };

class TForm_Slow : public FullScreen, public SlowCodesTarget {
public:
    TForm_Slow();

    // Set before the screen is shown.
    void setMode(SlowCodesMode mode) { mode_ = mode; }
    SlowCodesMode mode() const { return mode_; }

    QLabel* Label1;
    ShapeButton* B_CZYTAJ;
    ShapeButton* B_ZAPISZ;
    ShapeButton* B_DRUKUJ;
    QLabel* Label2;
    QLabel* CB_SZCZEGOLY;  // a check panel: join the K and L lines
    QLabel* Label3;
    QComboBox* CB_CZAS;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* L_AKCJA;
    QLabel* Label6;
    std::array<QLabel*, 4> L_CODE_D{};  // L_CODE_D1 .. L_CODE_D4
    QLabel* Label7;
    QPlainTextEdit* M_KODY;
    QLabel* Label8;
    ShapeButton* B_KONIEC;

    // DispatchTarget
    void pressLeaveButton() override { B_KONIECClick(); }
    void handleEvent(uint8_t code, const EventResults& results) override;

    // SlowCodeListSource
    QString countLine() const override { return Label7->text(); }
    QStringList codeLines() const override;

    // SlowCodesTarget
    void instructionAnswered(bool ok) override;

protected:
    void FormShow() override;
    void FormClose() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void B_CZYTAJClick();
    void B_KONIECClick();
    void CB_SZCZEGOLYClick();
    void CB_CZASChange();

    bool clearing() const { return mode_ == SlowCodesMode::Clearing; }
    QString startCaption() const;
    // The run of one step, after its request has been written.
    void startStep(bool openInterface);
    void setControlsEnabled(bool enabled);
    // The procedure has ended: the next press starts anew, after the message
    // (none when empty).
    void endProcedure(const QString& message, QMessageBox::Icon icon);
    void codeComplete(const EventResults& results);
    void resetDigits();
    // A run that ended without its closing event.
    void checkRunEnd();
    void applyLayout();

    SlowCodesMode mode_ = SlowCodesMode::Reading;
    int backPresses_ = 0;
    // From the start of a run until its closing event.
    bool stepRunning_ = false;
    // While the screen waits for the run it asked to stop.
    bool closing_ = false;
};

}  // namespace hd
