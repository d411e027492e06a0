#pragma once
// What the two dialogs of the printout share: a small borderless window on a
// light gradient, centred on the main screen, with a title, a two-line hint,
// four edit fields and the buttons "Ok" and "Anuluj". "Anuluj" only closes.

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <array>

#include "app/layout.h"
#include "app/shape_button.h"
#include "session/dispatch_targets.h"

namespace hd {

class ReportDialog : public QWidget {
public:
    QLabel* Label1;  // the title
    QLabel* L_OPIS;  // the hint
    ShapeButton* B_OK;
    ShapeButton* B_ANULUJ;

protected:
    ReportDialog(const QString& objectName, const QString& title);

    // A "\r\n" in the hint breaks the line as "\n" does.
    void setHint(const QString& hint);
    QLineEdit* makeEdit(const QString& objectName);
    // Sizes the dialog for the window size, places the title, the hint and
    // the buttons, and the edits in rows from `editLeft` in the 800 x 600
    // design; centres the dialog on the main screen.
    void layoutDialog(const std::array<QLineEdit*, 4>& edits, int editLeft);
    // Places a control in edit row `row`, from `left` to `right` in the
    // 800 x 600 design.
    static void placeInRow(QWidget& control, size_t row, int left, int right);

    // Sets or clears the dialog's visible flag.
    virtual void markShown(bool shown) = 0;
    virtual void FormShow() = 0;
    virtual void B_OKClick() = 0;
    void B_ANULUJClick() { close(); }
    void showModally();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A dialog of the kind `Target`, whose leaving button is "Anuluj".
template <class Target>
class ReportDialogOf : public ReportDialog, public Target {
public:
    void pressLeaveButton() override { B_ANULUJClick(); }

protected:
    using ReportDialog::ReportDialog;
    void markShown(bool shown) override { this->setVisibleFlag(shown); }
};

}  // namespace hd
