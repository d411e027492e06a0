/*
 * Dialog for editing the printout's four header lines. On show it lays out four edit rows and
 * fills them from readHeaderLines(). On OK it passes their texts to writeHeaderLines(), tells the
 * user when the file could not be written, and closes either way.
 */
#include "report/header_lines_dialog.h"

#include "report/header_lines.h"
#include "shell/message_box.h"

namespace hd {
namespace {

constexpr int kEditLeft = 14;

}  // namespace

TForm_KonfigWydruk::TForm_KonfigWydruk()
    : TimedSmallDialog(QStringLiteral("Form_KonfigWydruk"),
                       QStringLiteral("Konfiguracja nagłówka wydruku")),
      Edit1(makeEdit(QStringLiteral("Edit1"))),
      Edit2(makeEdit(QStringLiteral("Edit2"))),
      Edit3(makeEdit(QStringLiteral("Edit3"))),
      Edit4(makeEdit(QStringLiteral("Edit4"))) {
    setHint(QStringLiteral(
        "Proszę wypełnić poniższe pola,\r\nwpisany tekst będzie umieszczony w nagłówku wydruku."));
}

void TForm_KonfigWydruk::FormShow() {
    layoutDialog(edits(), kEditLeft);
    const PrintoutHeader lines = readHeaderLines();
    // Edit i shows header line i + 1; B_OKClick reads them back in the same order.
    for (size_t i = 0; i < lines.size(); ++i)
        edits()[i]->setText(lines[i]);
}

void TForm_KonfigWydruk::B_OKClick() {
    PrintoutHeader lines;
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = edits()[i]->text();
    // A returned reason means the lines are now held only in memory; the message appends that
    // reason to the explanation.
    if (const auto failure = writeHeaderLines(lines))
        showMessage(kMessageCaption,
                    QStringLiteral("Nie udało się zapisać nagłówka wydruku w pliku "
                                   "konfiguracji. Nagłówek obowiązuje do końca pracy "
                                   "programu.\n\n") +
                        *failure,
                    QMessageBox::Critical);
    close();
}

}  // namespace hd
