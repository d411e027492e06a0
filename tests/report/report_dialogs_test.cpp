// The header lines and vehicle data dialogs: what they read and write, the
// report file they save and the printout they fill from the screens.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QRegularExpression>

#include "dispatch/dispatch_actions.h"
#include "report/header_lines.h"
#include "report/report_fixture.h"
#include "support/ui_wait.h"

namespace hd {
namespace {

using test::ReportFixture;
using test::waitUntil;

std::string headerValue(const ConfigFile& config, size_t line) {
    return config.value(config::kSectionHeader, config::kHeaderLineKeys[line], "<none>");
}

TEST(HeaderLinesDialogTest, OpensFromItsTimerWithTheStoredLinesAndSizeOfTheWindow) {
    // Each main window width is paired with the dialog size it should get, which grows with the
    // width, e.g. 800 gives 420×227 and 1280 gives 672×363.
    const std::pair<int, QSize> sizes[] = {
        {800, {420, 227}}, {1024, {537, 290}}, {1280, {672, 363}}};
    for (const auto& [width, client] : sizes) {
        ReportFixture report(width);
        report.writeConfig("[Nagłówek]\nL1=Auto-Serwis Kowalski\nL2=ul. Długa 5\n");
        TForm_KonfigWydruk& dialog = report.headerDialog();
        // The dialog is opened through its timer rather than show(), so the test must let the
        // event loop run until it appears.
        dialog.startOpenTimer();
        ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }));
        EXPECT_TRUE(dialog.isModal());
        EXPECT_TRUE(dialog.visibleFlag());
        EXPECT_EQ(dialog.size(), client) << width;
        // The dialog is centred on the main window at every width.
        EXPECT_EQ(dialog.geometry().center(), report.harness.main.geometry().center());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Konfiguracja nagłówka wydruku"));
        EXPECT_EQ(dialog.L_OPIS->text(),
                  QStringLiteral("Proszę wypełnić poniższe pola,\nwpisany tekst będzie umieszczony "
                                 "w nagłówku wydruku."));
        EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("Auto-Serwis Kowalski"));
        EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("ul. Długa 5"));
        EXPECT_EQ(dialog.Edit3->text(), QString());
        dialog.B_ANULUJ->click();
    }
}

TEST(HeaderLinesDialogTest, OkStoresOnlyTheFieldsThatAreNotEmpty) {
    ReportFixture report;
    report.writeConfig("; serwis\n[Nagłówek]\nL1=Auto-Serwis Kowalski\nL2=ul. Długa 5\n");
    TForm_KonfigWydruk& dialog = report.headerDialog();
    dialog.show();
    // Clearing Edit1 must leave the stored L1 as it was, and the untouched Edit3 keeps L3 absent;
    // only non-empty fields are written.
    dialog.Edit1->clear();
    dialog.Edit2->setText(QStringLiteral("ul. Krótka 7"));
    dialog.Edit4->setText(QStringLiteral("tel. 22 123 45 67"));
    dialog.B_OK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.visibleFlag());

    const ConfigFile config = report.config();
    EXPECT_EQ(headerValue(config, 0), "Auto-Serwis Kowalski");
    EXPECT_EQ(headerValue(config, 1), "ul. Krótka 7");
    EXPECT_EQ(headerValue(config, 2), "<none>");
    EXPECT_EQ(headerValue(config, 3), "tel. 22 123 45 67");
    // The leading comment line of the file survives the save, so the file is updated in place of
    // its values rather than rebuilt from the fields alone.
    EXPECT_TRUE(config.text().starts_with("; serwis\n"));
    EXPECT_TRUE(report.harness.messages.requests.empty());
}

TEST(HeaderLinesDialogTest, AnulujAndClosingAllScreensWriteNothing) {
    ReportFixture report;
    const std::string stored = "[Nagłówek]\nL1=Auto-Serwis Kowalski\n";
    report.writeConfig(stored);
    TForm_KonfigWydruk& dialog = report.headerDialog();
    // Both ways of closing run on the same dialog and the same stored file; after each, the file
    // must be byte for byte what was written.
    for (bool byCloseAll : {false, true}) {
        dialog.show();
        dialog.Edit1->setText(QStringLiteral("inny"));
        if (byCloseAll)
            closeAllScreens(report.harness.context);
        else
            dialog.B_ANULUJ->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.visibleFlag());
        EXPECT_EQ(report.folder.read("harmodyne.ini"), stored);
    }
}

// Not replaced, said, and the lines hold for the rest of the run. A file
// without any write permission is read-only for root too.
TEST(HeaderLinesDialogTest, AConfigurationThatCannotBeWrittenIsReportedAndKeptInMemory) {
    // Two ways the save can fail: a folder at the configuration path cannot even be read, so the
    // message says the file stayed unchanged; a read-only file is read but not written, and its
    // message ends with the permission reason.
    const struct {
        const char* what;
        bool folder;
        std::string reason;
    } cases[] = {
        {"a folder", true, "\n\nPliku nie udało się odczytać, więc pozostał bez zmian:\n"},
        {"a read-only file", false, "\n\nNie udało się zapisać pliku:\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportFixture report;
        const auto file = report.folder / "harmodyne.ini";
        const std::string stored = "[Nagłówek]\nL2=ul. Długa 5\n";
        if (c.folder) {
            // create_directories makes the configuration path itself a folder.
            std::filesystem::create_directories(file);
        } else {
            report.writeConfig(stored);
            ::chmod(file.c_str(), 0444);
        }
        TForm_KonfigWydruk& dialog = report.headerDialog();
        dialog.show();
        dialog.Edit1->setText(QStringLiteral("Auto-Serwis"));
        dialog.B_OK->click();
        // Exactly one critical message is expected per failed OK.
        ASSERT_EQ(report.harness.messages.requests.size(), 1u);
        EXPECT_EQ(report.harness.messages.requests[0].caption, kMessageCaption);
        EXPECT_EQ(report.harness.messages.requests[0].icon, QMessageBox::Critical);
        EXPECT_EQ(report.harness.messages.requests[0].text.toStdString(),
                  "Nie udało się zapisać nagłówka wydruku w pliku konfiguracji. Nagłówek "
                  "obowiązuje do końca pracy programu." +
                      c.reason + file.string() + (c.folder ? "" : "\n(brak uprawnień)"));
        if (c.folder) {
            EXPECT_TRUE(std::filesystem::is_directory(file));
        } else {
            EXPECT_EQ(report.folder.read("harmodyne.ini"), stored);
        }

        // readHeaderLines gives the lines held in memory: the typed L1 holds for the rest of the
        // run, while L2 comes from the file only where it could be read, so the folder case gives
        // an empty L2.
        const PrintoutHeader lines = readHeaderLines();
        EXPECT_EQ(lines[0], QStringLiteral("Auto-Serwis"));
        EXPECT_EQ(lines[1], c.folder ? QString() : QStringLiteral("ul. Długa 5"));
        // Reopening the dialog shows the value kept in memory, not the value on disk.
        dialog.show();
        EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("Auto-Serwis"));
        dialog.B_ANULUJ->click();
    }
}

// testDateText gives weekday, day.month.year and time with every field zero-padded, e.g. 4 June
// 2025 at 7:05:09 gives "04.06.2025, 07:05:09" after the weekday.
TEST(VehicleDataDialogTest, DateTextIsWeekdayDateAndTime) {
    EXPECT_EQ(testDateText(QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30))),
              QStringLiteral("niedziela, 13.12.2026, 10:15:30"));
    EXPECT_EQ(testDateText(QDateTime(QDate(2025, 6, 4), QTime(7, 5, 9))),
              QStringLiteral("środa, 04.06.2025, 07:05:09"));
}

TEST(VehicleDataDialogTest, HintByModeAndAFreshDateWhileTheOtherFieldsStay) {
    ReportFixture report;
    TForm_KonfigWydruk2& dialog = report.vehicleDialog();
    // Print mode shows the hint about the printout header; cancelling closes the dialog without
    // starting the print timer.
    report.openVehicleDialog(ReportMode::Print);
    EXPECT_TRUE(dialog.visibleFlag());
    EXPECT_EQ(dialog.size(), QSize(420, 227));
    EXPECT_EQ(dialog.L_OPIS->text(),
              QStringLiteral("Proszę wypełnić poniższe pola,\nwpisany "
                             "tekst będzie umieszczony w nagłówku wydruku."));
    dialog.B_ANULUJ->click();
    EXPECT_FALSE(dialog.visibleFlag());
    EXPECT_FALSE(report.printout().PrintTimer->isActive());

    // Save mode changes the hint to one about the file, while reopening sets the date field to the
    // current time, checked by pattern since it varies; make, registration and mileage keep their
    // earlier values.
    dialog.setReportMode(ReportMode::Save);
    dialog.show();
    EXPECT_EQ(dialog.L_OPIS->text(),
              QStringLiteral(
                  "Proszę wypełnić poniższe pola,\nwpisany tekst będzie umieszczony w pliku."));
    const QRegularExpression date(
        QStringLiteral("^(poniedziałek|wtorek|środa|czwartek|piątek|sobota|niedziela), "
                       "\\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(date.match(dialog.Edit_Data->text()).hasMatch())
        << dialog.Edit_Data->text().toStdString();
    EXPECT_EQ(dialog.Edit_Marka->text(), QStringLiteral("Škoda Octavia"));
    EXPECT_EQ(dialog.Edit_Numer->text(), QStringLiteral("WE 12345"));
    EXPECT_EQ(dialog.Edit_Przebieg->text(), QStringLiteral("187 500"));
    closeAllScreens(report.harness.context);
    EXPECT_FALSE(dialog.isVisible());
}

// The file dialog's answer and what it was asked.
struct SaveAnswer {
    // Installs a file dialog override that records each request and answers with `path`; an empty
    // path acts as a cancelled dialog. The lambda captures this and reads `path` at call time, and
    // `override` is declared last, so it is built after `path` and `requests` exist.
    explicit SaveAnswer(std::filesystem::path answer)
        : path(std::move(answer)), override([this](const FileDialogRequest& request) {
              requests.push_back(request);
              return QString::fromStdString(path.string());
          }) {}
    std::filesystem::path path;
    std::vector<FileDialogRequest> requests;
    FileDialogOverride override;
};

TEST(VehicleDataDialogTest, SavesTheStoredLayoutIntoWydruki) {
    // Each source screen is paired with the file it must produce: the fault screen gives
    // fault_report.dts and the slow code screen gives slow_code_report.dts.
    const std::pair<bool, const char*> sources[] = {{false, "fault_report.dts"},
                                                    {true, "slow_code_report.dts"}};
    for (const auto& [slowCodesShown, golden] : sources) {
        ReportFixture report;
        report.fillScreensOfTheStoredReport();
        report.slowCodes().setShown(slowCodesShown);
        SaveAnswer answer(report.folder / "Wydruki" / "raport.dts");
        report.openVehicleDialog(ReportMode::Save);
        report.vehicleDialog().B_OK->click();

        // Exactly one save dialog must be asked for, with these texts, starting in the Wydruki
        // folder.
        ASSERT_EQ(answer.requests.size(), 1u);
        const FileDialogRequest& request = answer.requests[0];
        EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
        EXPECT_EQ(request.title, QStringLiteral("Zapisz kody błędów do pliku:"));
        EXPECT_EQ(request.filter, QStringLiteral("pliki danych (*.dts)"));
        EXPECT_EQ(request.defaultSuffix, QStringLiteral("dts"));
        EXPECT_EQ(request.folder.toStdString(), (report.folder / "Wydruki").string());
        EXPECT_FALSE(report.vehicleDialog().isVisible());
        // The saved bytes must equal the checked-in file exactly, including line ends.
        EXPECT_EQ(test::readBytes(answer.path), test::goldenReport(golden)) << golden;
        // Saving never starts the print timer.
        EXPECT_FALSE(report.printout().PrintTimer->isActive());
    }
}

TEST(VehicleDataDialogTest, CancelledSaveWritesNothingAndAFailedOneIsReported) {
    ReportFixture report;
    {
        // The inner block ends `cancelled` before `nowhere` is made, so only one answer object
        // exists at a time.
        SaveAnswer cancelled({});
        report.openVehicleDialog(ReportMode::Save);
        report.vehicleDialog().B_OK->click();
        // A cancelled dialog leaves Wydruki empty and shows no message.
        EXPECT_TRUE(std::filesystem::is_empty(report.folder / "Wydruki"));
        EXPECT_TRUE(report.harness.messages.requests.empty());
    }
    // The folder brak does not exist, so the save fails, no file is created and one critical
    // message names the path.
    SaveAnswer nowhere(report.folder / "brak" / "raport.dts");
    report.openVehicleDialog(ReportMode::Save);
    report.vehicleDialog().B_OK->click();
    EXPECT_FALSE(std::filesystem::exists(nowhere.path));
    ASSERT_EQ(report.harness.messages.requests.size(), 1u);
    const MessageRequest& message = report.harness.messages.requests[0];
    EXPECT_EQ(message.caption, kMessageCaption);
    EXPECT_EQ(message.icon, QMessageBox::Critical);
    EXPECT_TRUE(message.text.contains(QString::fromStdString(nowhere.path.string())));

    // A report made read-only is kept; no write permission means read-only for root too.
    const auto kept = report.folder / "Wydruki" / "stary.dts";
    // A read-only report that was saved before must keep its contents; messages accumulate, so its
    // message is the second one and ends with the permission reason.
    report.folder.write("Wydruki/stary.dts", "stary raport");
    ::chmod(kept.c_str(), 0444);
    SaveAnswer readOnly(kept);
    report.openVehicleDialog(ReportMode::Save);
    report.vehicleDialog().B_OK->click();
    ASSERT_EQ(report.harness.messages.requests.size(), 2u);
    EXPECT_EQ(
        report.harness.messages.requests[1].text.toStdString(),
        "Nie udało się zapisać kodów błędów do pliku:\n" + kept.string() + "\n(brak uprawnień)");
    EXPECT_EQ(test::readBytes(kept), "stary raport");
}

TEST(VehicleDataDialogTest, PrintsFromTheFaultScreenWithTheMenusUnitLines) {
    ReportFixture report;
    // The header file sets L1 and L3 but not L2, so LFirma2 comes out empty.
    report.writeConfig("[Nagłówek]\nL1=Auto-Serwis Kowalski\nL3=tel. 22 123 45 67\n");
    report.fillScreensOfTheStoredReport();
    test::PdfPrinting printing(report.folder / "wydruk.pdf");
    // Print mode fills the printout fields as soon as OK is clicked, but the print dialog is only
    // raised later from the timer.
    report.openVehicleDialog(ReportMode::Print);
    report.vehicleDialog().B_OK->click();
    EXPECT_FALSE(report.vehicleDialog().isVisible());

    const TForm_Wydruk& printout = report.printout();
    EXPECT_EQ(printout.LFirma1, QStringLiteral("Auto-Serwis Kowalski"));
    EXPECT_EQ(printout.LFirma2, QString());
    EXPECT_EQ(printout.LFirma3, QStringLiteral("tel. 22 123 45 67"));
    EXPECT_EQ(printout.values(), test::valuesOfTheStoredReport());
    // MKody takes the fault screen's lines as they are.
    EXPECT_EQ(printout.MKody, report.faults().lines);

    // The print dialog comes from the timer, after the dialog has gone.
    EXPECT_TRUE(printing.kinds.empty());
    ASSERT_TRUE(waitUntil([&] { return !printing.kinds.empty(); }));
    EXPECT_EQ(printing.kinds, std::vector{PrintDialogKind::Print});
    const std::string page = test::pdfPageText(report.folder / "wydruk.pdf", 1);
    EXPECT_NE(page.find("Auto-Serwis Kowalski"), std::string::npos) << page;
    EXPECT_NE(page.find("06A906032HN, 1.8l R4/5VT G"), std::string::npos) << page;
    EXPECT_NE(page.find("2. 01314 - brak opisu kodu"), std::string::npos) << page;
}

TEST(VehicleDataDialogTest, PrintsFromTheSlowCodeScreenWithoutUnitLines) {
    ReportFixture report;
    report.fillScreensOfTheStoredReport();
    report.slowCodes().setShown(true);
    test::PdfPrinting printing(report.folder / "wydruk.pdf");
    report.openVehicleDialog(ReportMode::Print);
    report.vehicleDialog().B_OK->click();

    const TForm_Wydruk& printout = report.printout();
    // On the slow code screen the last three of the seven values, from index 4 on, are cleared,
    // since slow-code reports carry no unit lines.
    std::array<QString, 7> withoutUnit = test::valuesOfTheStoredReport();
    std::fill(withoutUnit.begin() + 4, withoutUnit.end(), QString());
    EXPECT_EQ(printout.values(), withoutUnit);
    // The slow code list gets its count line put first, followed by the screen's codes.
    EXPECT_EQ(printout.MKody,
              QStringList{QStringLiteral("Liczba kodów błędów: 2")} + report.slowCodes().codes);
    // The test does not wait, so the timer that raises the print dialog is still running.
    EXPECT_TRUE(printout.PrintTimer->isActive());
}

}  // namespace
}  // namespace hd
