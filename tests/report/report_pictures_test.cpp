// Pictures of the two dialogs at two window sizes and PDF files of two
// reports, for looking at them: written only when HD_SCREENSHOT_DIR names a
// folder.

#include <gtest/gtest.h>

#include <QPdfWriter>
#include <cstdlib>

#include "report/report_fixture.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

class ReportPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* folder = std::getenv("HD_SCREENSHOT_DIR");
        // GTEST_SKIP leaves the body unrun and folder_ empty.
        if (!folder) GTEST_SKIP() << "HD_SCREENSHOT_DIR is not set";
        folder_ = folder;
    }
    // Names a file in the chosen folder, for example "header-lines-<width>x<height>.png".
    QString file(const QString& name) const {
        return QString::fromStdString((folder_ / name.toStdString()).string());
    }

    std::filesystem::path folder_;
};

TEST_F(ReportPicturesTest, Dialogs) {
    // A fresh fixture for each width gives a new temp folder and window size; the screen library
    // is loaded for that size and unloaded at the end of the pass, before the next width.
    for (int width : {800, 1024}) {
        test::ReportFixture report(width);
        ASSERT_EQ(screenLibrary().load(HARMODYNE_BIN_DIR, windowSizeFor(width)),
                  ScreenLibrary::LoadResult::Loaded);
        report.writeConfig(
            "[Nagłówek]\nL1=Auto-Serwis Kowalski\nL2=ul. Długa 5, 00-001 Warszawa\n");
        // Uses the height that the fixture stored for this width, not a fixed one.
        const QString size = QStringLiteral("%1x%2").arg(width).arg(globalSettings.windowHeight);
        report.headerDialog().show();
        EXPECT_TRUE(report.headerDialog().grab().save(file("header-lines-" + size + ".png")));
        // Closed before the vehicle dialog opens, so each grab shows one dialog.
        report.headerDialog().close();
        report.openVehicleDialog(ReportMode::Save);
        // The longest weekday.
        report.vehicleDialog().Edit_Data->setText(
            QStringLiteral("poniedziałek, 14.12.2026, 10:15:30"));
        EXPECT_TRUE(report.vehicleDialog().grab().save(file("vehicle-data-" + size + ".png")));
        report.vehicleDialog().close();
        screenLibrary().unload();
    }
}

TEST_F(ReportPicturesTest, Printouts) {
    PrintoutFields fields;
    fields.LFirma1 = QStringLiteral("Auto-Serwis Kowalski s.c.");
    fields.LFirma2 = QStringLiteral("ul. Długa 5, 00-001 Warszawa");
    fields.LFirma3 = QStringLiteral("tel. 22 123 45 67");
    fields.LFirma4 = QStringLiteral("NIP 123-456-78-90");
    fields.LData = QStringLiteral("niedziela, 13.12.2026, 10:15:30");
    fields.LMarka = QStringLiteral("Škoda Octavia");
    fields.LRejestracja = QStringLiteral("WE 12345");
    fields.LPrzebieg = QStringLiteral("187 500");
    fields.LSterownik = QStringLiteral("06A906032HN, 1.8l R4/5VT G   0003");
    fields.LWsc = QStringLiteral("00033");
    fields.LKodowanie = QStringLiteral("07500");
    fields.MKody = {
        QStringLiteral("Ilość kodów błędów: 3"),
        QString(),
        QStringLiteral("1. 00532 - Napięcie zasilania B+ - Sygnał za mały"),
        QStringLiteral("     Priorytet: 2, licznik wystąpień: 4, licznik zapomnienia: 38"),
        QStringLiteral("     Przebieg: 186 912 km, data: 2026-11-30 08:41"),
        QStringLiteral("2. 16684 P0300 - Wykryto wypadanie zapłonów w wielu cylindrach"),
        QStringLiteral("     Priorytet: 1, licznik wystąpień: 1, licznik zapomnienia: 40, "
                       "warunki otoczenia: prędkość obrotowa 780 obr/min, obciążenie 21 %, "
                       "temperatura cieczy chłodzącej 88 °C"),
        QStringLiteral("3. 01314 - brak opisu kodu"),
    };
    // An empty list selects the 60-fault case; the other case prints the three detailed faults as
    // given.
    for (const auto& [name, content] :
         {std::pair{QStringLiteral("report-3-faults.pdf"), fields.MKody},
          std::pair{QStringLiteral("report-60-faults.pdf"), QStringList()}}) {
        PrintoutFields printed = fields;
        if (content.isEmpty()) {
            printed.MKody = {QStringLiteral("Ilość kodów błędów: 60"), QString()};
            // Codes run from 523 to 582, padded to five digits: i = 1 gives "1. 00523 - ...", and
            // i = 60 gives "60. 00582 - ...".
            for (int i = 1; i <= 60; ++i)
                printed.MKody << QStringLiteral(
                                     "%1. %2 - Czujnik temperatury cieczy chłodzącej "
                                     "(G62) - Zwarcie do masy")
                                     .arg(i)
                                     .arg(522 + i, 5, 10, QLatin1Char('0'));
        }
        // Each PDF uses reportPageLayout, and printPrintout must report success for the file to
        // count.
        QPdfWriter writer(file(name));
        writer.setPageLayout(reportPageLayout());
        EXPECT_TRUE(printPrintout(printed, writer));
    }
}

}  // namespace
}  // namespace hd
