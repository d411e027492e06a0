#pragma once
// The output tests of a KW1281 unit: each press of the test button makes the
// unit drive its next element, whose name the screen shows, until the unit
// reports the end of its sequence.

#include <QLabel>
#include <QListWidget>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/returning_screen.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_TestElementow : public ReturningScreen {
public:
    TForm_TestElementow();

    QLabel* Label1;
    QListWidget* L_TESTY;  // one line: the element under test
    ShapeButton* B_TEST;
    ShapeButton* B_POWROT;

    // DispatchTarget
    void handleEvent(uint8_t code, const EventResults& results) override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void B_TESTClick();
    void applyLayout();
    void showLine(const QString& text);
};

}  // namespace hd
