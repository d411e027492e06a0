/*
 * Shows a read-only page of text for one of two uses, chosen by `tag_`: a unit's extended
 * identification, or a vehicle scan report. The dispatcher calls `prepareForUnit` or
 * `prepareForScanReport` before the screen is shown. Those calls set the tag and either empty the
 * page or fill it. `FormShow` then lays out the controls and sets the title from the tag. In unit
 * mode, `handleEvent` appends the identification lines as the event arrives. The save button
 * writes `lines()` to a text file the user chooses.
 */
#include "screens/identification_text_screen.h"

#include <cerrno>

#include <QFile>
#include <QFileInfo>

#include "config/atomic_file.h"
#include "config/file_locations.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "record/extended_identification_lines.h"
#include "screens/kit/screen_fields.h"
#include "shell/file_dialog.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// Used both as the dialog's default suffix and by `withTextSuffix`, so a saved name ends in ".txt"
// either way.
const QString kTextSuffix = QStringLiteral("txt");

// The 800 x 600 design.
constexpr ControlPlacement kTitle{40, 24, 640, 26, 14};
constexpr ControlPlacement kPage{40, 70, 720, 438, 10};
constexpr ControlPlacement kSave{40, 532, 120, 40, 12};
// The page and its button.
const std::vector<QRect> kGroupPanels{{24, 56, 752, 466}};

// Any tag other than `ScanReport` gets the unit title.
QString titleOf(int tag) {
    return tag == TForm_ZaawansowanaId::ScanReport
               ? QStringLiteral("WYNIK AUTOTESTU STEROWNIKÓW")
               : QStringLiteral("ZAAWANSOWANE INFORMACJE O STEROWNIKU");
}

// A name typed without an extension gets ".txt", whichever filter was chosen.
QString withTextSuffix(const QString& path) {
    // For example, "raport" becomes "raport.txt", while "raport.log" is kept as typed.
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + kTextSuffix : path;
}

}  // namespace

// The title starts as the unit title; `FormShow` sets it again from whatever tag the prepare call
// left.
TForm_ZaawansowanaId::TForm_ZaawansowanaId()
    : BackButtonScreen(QStringLiteral("Form_ZaawansowanaId"),
                       QStringLiteral("Zaawansowane informacje o sterowniku")),
      L_INFORMACJE(makeLabel(QStringLiteral("L_INFORMACJE"), titleOf(UnitInformation), Panel,
                             {.colour = kHeadingColour})),
      M_INFO(makeTextPage("M_INFO", Panel)),
      B_ZAPISZ(new ShapeButton(QStringLiteral("B_ZAPISZ"), QStringLiteral("Zapisz"), Panel)),
      SC_STATUS(new ActivityLight(QStringLiteral("SC_STATUS"), Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)) {
    setGroupPanels(kGroupPanels);
    connect(B_ZAPISZ, &QAbstractButton::clicked, this, &TForm_ZaawansowanaId::B_ZAPISZClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_ZaawansowanaId::B_POWROTClick);
}

// `layoutFrame` must come first: it sizes the window and the panel that the scaled placements
// below are measured against.
void TForm_ZaawansowanaId::applyLayout() {
    layoutFrame(slot::kIdentificationBackground);
    const ControlPlacement light = scaledToWindow(kLightPlacement);
    SC_STATUS->setGeometry(light.left, light.top, light.width, light.height);
    placeScaled(*L_INFORMACJE, kTitle);
    placeScaled(*M_INFO, kPage);
    placeButton(*B_ZAPISZ, kSave, slot::kFaultCodesSave);
    placeButton(*B_POWROT, kBackPlacement, slot::kSmallButton);
}

void TForm_ZaawansowanaId::prepareForUnit() {
    // The page is emptied so that the lines of the coming identification event are not added after
    // an earlier unit's.
    tag_ = UnitInformation;
    M_INFO->clear();
}

void TForm_ZaawansowanaId::prepareForScanReport(const QStringList& lines) {
    tag_ = ScanReport;
    // Replaces the whole page, so nothing from an earlier unit or report remains.
    M_INFO->setPlainText(lines.join(QLatin1Char('\n')));
}

void TForm_ZaawansowanaId::FormShow() {
    setVisibleFlag(true);
    applyLayout();
    L_INFORMACJE->setText(titleOf(tag_));
    SC_STATUS->setEndColour(sessionContext().mainForm().activityGrey);
}

void TForm_ZaawansowanaId::handleEvent(uint8_t code, const EventResults& results) {
    // Every event code but the extended identification is ignored.
    if (code != EvExtendedIdentification) return;
    // Lines are appended, so repeated events pile up until `prepareForUnit` clears the page.
    for (const std::string& line : extendedIdentificationLines(results.identification))
        M_INFO->appendPlainText(QString::fromStdString(line));
    M_INFO->moveCursor(QTextCursor::Start);  // the page is read from its first group
}

QStringList TForm_ZaawansowanaId::lines() const {
    const QString text = M_INFO->toPlainText();
    // An empty page gives no lines, not one empty line as splitting "" would.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TForm_ZaawansowanaId::B_ZAPISZClick() {
    const QString chosen =
        chooseFile({.kind = FileDialogRequest::Kind::Save,
                    .title = QStringLiteral("Zapisz do pliku:"),
                    .folder = QString::fromStdString(fileLocations().writableFile("").string()),
                    .filter = QStringLiteral("pliki tekstowe (*.txt);;wszystkie pliki (*.*)"),
                    .defaultSuffix = kTextSuffix});
    // A cancelled dialog returns "", and nothing is written.
    if (chosen.isEmpty()) return;
    const QString path = withTextSuffix(chosen);
    // Each line is followed by '\n', so the file ends with a newline; an empty page gives an empty
    // file.
    std::string contents;
    for (const QString& line : lines())
        contents += line.toStdString() + '\n';
    // If the write fails, the message names the path and gives the reason taken from errno.
    if (!writeFileAtomically(QFile::encodeName(path).constData(), contents))
        showMessage(kMessageCaption,
                    QString::fromStdString(fileWriteMessage(QFile::encodeName(path).constData(),
                                                            fileErrorReason(errno))),
                    QMessageBox::Critical);
}

}  // namespace hd
