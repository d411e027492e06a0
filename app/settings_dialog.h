#pragma once
// What the connection-way and window-size dialogs share: the small dialog
// frame on a white gradient, with dark text, opened modally from its 1 ms
// timer so that the options menu has closed before it is shown.

#include <QLabel>

#include "screens/kit/small_dialog.h"

namespace hd {

class SettingsDialog : public TimedSmallDialog<> {
protected:
    SettingsDialog(const QString& objectName, const QString& title, const QString& heading);

    // Text on the white background.
    static QLabel* makeDialogLabel(const QString& objectName, const QString& text, QWidget* parent,
                                   bool bold, Qt::Alignment alignment);
};

}  // namespace hd
