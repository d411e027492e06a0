/*
 * Serves as the base of the connection-way and window-size dialogs. It passes TimedSmallDialog a
 * look with a fixed light bottom fill and dark heading colour. makeDialogLabel gives the dialog's
 * labels the same dark text colour, with a chosen weight and alignment.
 */
#include "app/settings_dialog.h"

#include "shell/screen_controls.h"

namespace hd {
namespace {

const QColor kGradientBottom(206, 214, 224);
const QColor kText(24, 32, 44);

}  // namespace

SettingsDialog::SettingsDialog(const QString& objectName, const QString& title,
                               const QString& heading)
    : TimedSmallDialog(objectName, title, heading,
                       DialogLook{.fillBottom = kGradientBottom, .heading = kText}) {}

QLabel* SettingsDialog::makeDialogLabel(const QString& objectName, const QString& text,
                                        QWidget* parent, bool bold, Qt::Alignment alignment) {
    return makeLabel(objectName, text, parent,
                     {.colour = kText, .bold = bold, .alignment = alignment});
}

}  // namespace hd
