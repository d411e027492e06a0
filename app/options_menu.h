#pragma once
// The options menu, opened over the main screen by "Opcje": the
// connection-way and window-size dialogs, the printout settings and printing
// a saved report file again.

#include <QWidget>

#include "shell/shape_button.h"

namespace hd {

enum class ScreenRole;

class TForm_Opcje : public QWidget {
public:
    TForm_Opcje();

    ShapeButton* B_SPOSOB;
    ShapeButton* B_KONFIG;
    ShapeButton* B_DRUKUJ;
    ShapeButton* B_WIELKOSC;
    ShapeButton* B_WYJDZ;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void applyLayout();
    // Starts the opening timer of the dialog of `role` and closes the menu.
    void openDialog(ScreenRole role);
    void B_DRUKUJClick();
};

}  // namespace hd
