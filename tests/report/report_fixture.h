/*
 * Sets up the report's real header, vehicle-data and printout dialogs alongside fake menu, fault
 * and slow-code screens, each created by a DispatchHarness and looked up by its ScreenRole.
 * ReportFixture first points the file locations into its TempFolder and sets the global window
 * size; tests then write an ini file, fill the fakes with the stored report's unit and faults, and
 * open the vehicle dialog. Free helpers read golden files and query PDF files through the
 * pdftotext and pdfinfo tools. PdfPrinting sends print-dialog requests into a single PDF file.
 */
#pragma once
// The report's screens beside stand-ins of the screens they read from (the
// function menu, the fault code screen, the slow-code screen), in a folder of
// the test's own, with every message box, file dialog and print dialog
// answered without a window.

#include <QPrinter>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/file_locations.h"
#include "config/window_sizes.h"
#include "report/header_lines_dialog.h"
#include "report/print_dialog.h"
#include "report/printout.h"
#include "report/vehicle_data_dialog.h"
#include "shell/file_dialog.h"
#include "support/fake_screens.h"
#include "support/temp_folder.h"

namespace hd::test {

// Tests set `lines` directly, and the report reads it back through FaultListSource.
class FakeFaultScreen : public Fake<DispatchTarget>, public FaultListSource {
public:
    FakeFaultScreen() : Fake(ScreenRole::FaultCodes) {}
    QStringList faultListLines() const override { return lines; }
    QStringList lines;
};

// Holds the count line and code lines as plain fields, which the test fills and SlowCodeListSource
// returns unchanged.
class FakeSlowCodes : public Fake<SlowCodeListSource> {
public:
    FakeSlowCodes() : Fake(ScreenRole::SlowCodes) {}
    QString countLine() const override { return count; }
    QStringList codeLines() const override { return codes; }
    QString count;
    QStringList codes;
};

// The header, vehicle-data and printout roles build the real dialogs; the other three roles build
// the fakes above.
inline const std::array<ScreenEntry, 6> kReportScreens{{
    {ScreenRole::FunctionMenu, create<FakeMenu>},
    {ScreenRole::FaultCodes, create<FakeFaultScreen>},
    {ScreenRole::HeaderLines, create<TForm_KonfigWydruk>},
    {ScreenRole::VehicleData, create<TForm_KonfigWydruk2>},
    {ScreenRole::Printout, create<TForm_Wydruk>},
    {ScreenRole::SlowCodes, create<FakeSlowCodes>},
}};

// Reads in binary mode so golden bytes compare exactly; if the file cannot be opened, both
// iterators are at end at once and the result is an empty string.
inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins name under the REPORT_GOLDEN_DIR macro, so a missing golden file compares as an empty
// string.
inline std::string goldenReport(const char* name) {
    return readBytes(std::filesystem::path(REPORT_GOLDEN_DIR) / name);
}

// The text of one page (from 1) of a PDF file, as poppler reads it.
inline std::string pdfPageText(const std::filesystem::path& pdf, int page) {
    QProcess process;
    const QString number = QString::number(page);
    // Passing the same number to -f and -l limits output to one page, -layout keeps column
    // spacing, and "-" sends the text to standard output.
    process.start(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-layout"),
         QString::fromStdString(pdf.string()), QStringLiteral("-")});
    // Uses QProcess's default 30-second wait; if the tool cannot start, the returned text is
    // empty.
    process.waitForFinished();
    return process.readAllStandardOutput().toStdString();
}

inline int pdfPageCount(const std::filesystem::path& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf.string())});
    process.waitForFinished();
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    // Returns 0 when pdfinfo fails or prints no Pages line.
    return 0;
}

// The seven values of the checked-in fault report, each followed by `blank`.
inline std::array<QString, 7> valuesOfTheStoredReport(const char* blank = "") {
    // The order is date, make, registration, mileage, part number with component, workshop code,
    // coding; the last three match the panel texts set in fillScreensOfTheStoredReport.
    std::array<QString, 7> values{QStringLiteral("niedziela, 13.12.2026, 10:15:30"),
                                  QStringLiteral("Škoda Octavia"),
                                  QStringLiteral("WE 12345"),
                                  QStringLiteral("187 500"),
                                  QStringLiteral("06A906032HN, 1.8l R4/5VT G   0003"),
                                  QStringLiteral("00033"),
                                  QStringLiteral("07500")};
    // With blank " " each value gains one trailing space, for example "00033 ".
    for (QString& value : values)
        value += QString::fromUtf8(blank);
    return values;
}

class ReportFixture {
public:
    // File locations must be set before writeConfig or config is used; windowSizeFor maps the
    // requested width to a size whose width and height go into globalSettings.
    explicit ReportFixture(int windowWidth = 800) {
        setFileLocations(
            FileLocations(folder / "harmodyne", true, {folder / "cfg", folder / "dat"}));
        const WindowSize& size = windowSizeFor(windowWidth);
        globalSettings.windowWidth = size.width;
        globalSettings.windowHeight = size.height;
    }

    void writeConfig(const std::string& text) const { folder.write("harmodyne.ini", text); }
    // Loads from disk on each call, so a second call sees any writeConfig made in between.
    ConfigFile config() const { return ConfigFile::load(fileLocations().configFile()); }

    // The returned references point to screens owned by the harness and stay valid while the
    // fixture lives.
    FakeMenu& menu() const { return harness.screen<FakeMenu>(ScreenRole::FunctionMenu); }
    FakeFaultScreen& faults() const {
        return harness.screen<FakeFaultScreen>(ScreenRole::FaultCodes);
    }
    FakeSlowCodes& slowCodes() const {
        return harness.screen<FakeSlowCodes>(ScreenRole::SlowCodes);
    }
    TForm_KonfigWydruk& headerDialog() const {
        return harness.screen<TForm_KonfigWydruk>(ScreenRole::HeaderLines);
    }
    TForm_KonfigWydruk2& vehicleDialog() const {
        return harness.screen<TForm_KonfigWydruk2>(ScreenRole::VehicleData);
    }
    TForm_Wydruk& printout() const { return harness.screen<TForm_Wydruk>(ScreenRole::Printout); }

    // The unit and the faults of the checked-in fault report.
    void fillScreensOfTheStoredReport() const {
        menu().setPanelText(MenuPanel::PartNumber, QStringLiteral("06A906032HN"));
        menu().setPanelText(MenuPanel::Component, QStringLiteral("1.8l R4/5VT G   0003"));
        menu().setPanelText(MenuPanel::WorkshopCode, QStringLiteral("00033"));
        menu().setPanelText(MenuPanel::Coding, QStringLiteral("07500"));
        // A count line, a blank line, then numbered faults; the slow-code list below likewise
        // reports two codes.
        faults().lines = {QStringLiteral("Ilość kodów błędów: 2"), QString(),
                          QStringLiteral("1. 00532 - Napięcie zasilania B+ - Sygnał za mały"),
                          QStringLiteral("2. 01314 - brak opisu kodu")};
        slowCodes().count = QStringLiteral("Liczba kodów błędów: 2");
        slowCodes().codes = {QStringLiteral("2111 Czujnik prędkości obrotowej silnika"),
                             QStringLiteral("2341 - brak opisu kodu")};
    }
    // Shows the vehicle data dialog in `mode` with the vehicle of the stored reports.
    void openVehicleDialog(ReportMode mode) const {
        TForm_KonfigWydruk2& dialog = vehicleDialog();
        // The mode is set before show.
        dialog.setReportMode(mode);
        dialog.show();
        const std::array<QString, 7> values = valuesOfTheStoredReport();
        // Only the four vehicle values are typed; the last three entries of the array are not used
        // here.
        dialog.Edit_Data->setText(values[0]);
        dialog.Edit_Marka->setText(values[1]);
        dialog.Edit_Numer->setText(values[2]);
        dialog.Edit_Przebieg->setText(values[3]);
    }

    // Declared before harness, so the folder is built first and destroyed last, after every
    // screen.
    TempFolder folder;
    DispatchHarness harness{kReportScreens};
};

// Answers the print and preview dialogs by printing to a PDF file; keeps the
// kinds of dialog asked for.
class PdfPrinting {
public:
    explicit PdfPrinting(std::filesystem::path pdf)
        : pdf_(std::move(pdf)),
          override_([this](PrintDialogKind kind, QPrinter& printer, const PageRenderer& render) {
              kinds.push_back(kind);
              printer.setOutputFormat(QPrinter::PdfFormat);
              printer.setOutputFileName(QString::fromStdString(pdf_.string()));
              render(printer);
          }) {}

    // Records the dialog kinds in the order they were requested.
    std::vector<PrintDialogKind> kinds;

private:
    std::filesystem::path pdf_;
    PrintDialogOverride override_;
};

}  // namespace hd::test
