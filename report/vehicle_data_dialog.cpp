/*
 * Dialog for the data of the diagnosed vehicle, used for printing or saving depending on mode_. On
 * show it lays out four captioned edit rows and fills in the test date. On OK it closes, then
 * builds a report from the edits and from whichever screens exist. It then either fills the
 * printout screen and starts its print timer, or asks for a .dts file and writes the report into
 * it.
 */
#include "report/vehicle_data_dialog.h"

#include <cerrno>

#include <QFile>
#include <QLocale>
#include <filesystem>

#include "config/atomic_file.h"
#include "config/file_locations.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "report/header_lines.h"
#include "report/printout.h"
#include "shell/file_dialog.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"

namespace hd {
namespace {

constexpr int kCaptionLeft = 14;
constexpr int kEditLeft = 140;

const QColor kCaptionColour(40, 46, 56);

// Converts Qt strings to the UTF-8 that the report content holds.
std::string utf8(const QString& text) {
    return text.toStdString();
}

std::vector<std::string> utf8Lines(const QStringList& lines) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(lines.size()));
    for (const QString& line : lines)
        out.push_back(utf8(line));
    return out;
}

QLabel* makeCaption(const QString& objectName, const QString& text, QWidget* parent) {
    return makeLabel(objectName, text, parent, {.colour = kCaptionColour});
}

}  // namespace

// The day name in Polish, then the date and the 24-hour time, in this fixed order.
QString testDateText(const QDateTime& when) {
    return QLocale(QLocale::Polish, QLocale::Poland)
        .toString(when, QStringLiteral("dddd, dd.MM.yyyy, HH:mm:ss"));
}

TForm_KonfigWydruk2::TForm_KonfigWydruk2()
    : SmallDialogOf(QStringLiteral("Form_KonfigWydruk2"),
                    QStringLiteral("Dane diagnozowanego samochodu")),
      Label2(makeCaption(QStringLiteral("Label2"), QStringLiteral("Data badania"), this)),
      Label3(makeCaption(QStringLiteral("Label3"), QStringLiteral("Marka pojazdu"), this)),
      Label4(makeCaption(QStringLiteral("Label4"), QStringLiteral("Nr rejestracyjny"), this)),
      Label5(makeCaption(QStringLiteral("Label5"), QStringLiteral("Przebieg"), this)),
      Edit_Data(makeEdit(QStringLiteral("Edit_Data"))),
      Edit_Marka(makeEdit(QStringLiteral("Edit_Marka"))),
      Edit_Numer(makeEdit(QStringLiteral("Edit_Numer"))),
      Edit_Przebieg(makeEdit(QStringLiteral("Edit_Przebieg"))) {}

void TForm_KonfigWydruk2::FormShow() {
    layoutDialog(edits(), kEditLeft);
    const std::array captions{Label2, Label3, Label4, Label5};
    for (size_t row = 0; row < captions.size(); ++row)
        placeInRow(*captions[row], row, kCaptionLeft, kEditLeft);
    // Only the hint's wording follows the mode; the fields are the same for printing and for
    // saving.
    setHint(mode_ == ReportMode::Print
                ? QStringLiteral("Proszę wypełnić poniższe pola,\nwpisany tekst będzie "
                                 "umieszczony w nagłówku wydruku.")
                : QStringLiteral(
                      "Proszę wypełnić poniższe pola,\nwpisany tekst będzie umieszczony w pliku."));
    // Set on each show, so the date is when the dialog opened and any earlier edit is replaced.
    Edit_Data->setText(testDateText(QDateTime::currentDateTime()));
}

void TForm_KonfigWydruk2::B_OKClick() {
    close();
    const Report report = collectReport();
    if (mode_ == ReportMode::Print)
        print(report);
    else
        save(report);
}

TForm_KonfigWydruk2::Report TForm_KonfigWydruk2::collectReport() const {
    // Starts as a fault-code report; the slow-codes branch below switches the source.
    Report report{{}, ReportSource::FaultCodes};
    ReportContent& content = report.content;
    content.date = utf8(Edit_Data->text());
    content.make = utf8(Edit_Marka->text());
    content.registration = utf8(Edit_Numer->text());
    content.mileage = utf8(Edit_Przebieg->text());

    const ScreenSet& screens = sessionContext().screens();
    const auto* slowCodes = findScreen<SlowCodeListSource>(screens, ScreenRole::SlowCodes);
    // A visible slow-codes screen takes precedence: its count line followed by its code lines
    // become the fault lines, and the unit, workshop code and coding stay empty.
    if (slowCodes && slowCodes->visibleFlag()) {
        report.source = ReportSource::SlowCodes;
        content.faultLines =
            utf8Lines(QStringList{slowCodes->countLine()} + slowCodes->codeLines());
        return report;
    }
    // Otherwise the function menu's panels give the unit as part number and component joined by a
    // comma, plus the workshop code and coding; without that screen these stay empty.
    if (const auto* menu = findScreen<FunctionMenuTarget>(screens, ScreenRole::FunctionMenu)) {
        content.unit = utf8(menu->panelText(MenuPanel::PartNumber) + QStringLiteral(", ") +
                            menu->panelText(MenuPanel::Component));
        content.workshopCode = utf8(menu->panelText(MenuPanel::WorkshopCode));
        content.coding = utf8(menu->panelText(MenuPanel::Coding));
    }
    // Fault lines come from the fault list screen when it exists; otherwise the report has none.
    if (const auto* faults = findScreen<FaultListSource>(screens, ScreenRole::FaultCodes))
        content.faultLines = utf8Lines(faults->faultListLines());
    return report;
}

void TForm_KonfigWydruk2::print(const Report& report) const {
    auto* printout = findScreen<TForm_Wydruk>(sessionContext().screens(), ScreenRole::Printout);
    // Without a printout screen the call does nothing.
    if (!printout) return;
    // Header lines are read again here, so lines held in memory after a failed save also print.
    printout->fill(readHeaderLines(), report.content);
    // The timer runs the print dialog later from the event loop, not inside this click.
    printout->PrintTimer->start();
}

void TForm_KonfigWydruk2::save(const Report& report) const {
    const std::filesystem::path folder = fileLocations().writableFile("Wydruki");
    std::error_code ignored;  // a folder that cannot be made fails the writing below
    std::filesystem::create_directories(folder, ignored);
    const QString path = chooseFile({.kind = FileDialogRequest::Kind::Save,
                                     .title = QStringLiteral("Zapisz kody błędów do pliku:"),
                                     .folder = QString::fromStdString(folder.string()),
                                     .filter = QStringLiteral("pliki danych (*.dts)"),
                                     .defaultSuffix = QStringLiteral("dts")});
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty()) return;
    // The reason shown comes from errno as the failed write left it.
    if (!writeFileAtomically(QFile::encodeName(path).constData(),
                             reportFileBytes(report.content, report.source)))
        showMessage(kMessageCaption,
                    QStringLiteral("Nie udało się zapisać kodów błędów do pliku:\n%1\n(%2)")
                        .arg(path, QString::fromStdString(fileErrorReason(errno))),
                    QMessageBox::Critical);
}

}  // namespace hd
