#pragma once
// What the two dialogs of the printout add to the small dialog frame: a
// two-line hint under the title and four edit fields in rows.

#include <QLabel>
#include <QLineEdit>
#include <array>

#include "screens/kit/small_dialog.h"

namespace hd {

class ReportDialog : public SmallDialog {
public:
    QLabel* L_OPIS;  // the hint

protected:
    ReportDialog(const QString& objectName, const QString& title);

    // A "\r\n" in the hint breaks the line as "\n" does.
    void setHint(const QString& hint);
    QLineEdit* makeEdit(const QString& objectName);
    // Lays out the frame, the hint and the edits in rows from `editLeft` in
    // the 800 x 600 design.
    void layoutDialog(const std::array<QLineEdit*, 4>& edits, int editLeft);
    // Places a control in edit row `row`, from `left` to `right` in the
    // 800 x 600 design.
    static void placeInRow(QWidget& control, size_t row, int left, int right);
};

}  // namespace hd
