// The printout: pages with their header and footer, fault lines flowing over
// the pages, and a saved report printed again from its file.

#include <gtest/gtest.h>

#include <QPdfWriter>

#include "report/report_fixture.h"
#include "report_file/report_file.h"
#include "support/ui_wait.h"

namespace hd {
namespace {

using test::pdfPageCount;
using test::pdfPageText;
using test::ReportFixture;
using test::waitUntil;

// Builds printout fields with a fixed header and `count` numbered fault lines placed after a count
// line and an empty line, so MKody holds count + 2 entries; 60 faults give 62 lines, enough to run
// past one page.
PrintoutFields fieldsWithFaults(int count) {
    PrintoutFields fields;
    fields.LFirma1 = QStringLiteral("Auto-Serwis Kowalski");
    fields.LData = QStringLiteral("niedziela, 13.12.2026, 10:15:30");
    fields.LSterownik = QStringLiteral("06A906032HN, 1.8l R4/5VT G   0003");
    fields.MKody << QStringLiteral("Ilość kodów błędów: %1").arg(count) << QString();
    for (int i = 1; i <= count; ++i)
        fields.MKody << QStringLiteral("%1. 00532 - Napięcie zasilania B+ - Sygnał za mały").arg(i);
    return fields;
}

// Prints to a PDF file as a printer would; the number of pages laid out.
int printToPdf(const PrintoutFields& fields, const std::filesystem::path& pdf) {
    // Layout and printing share one writer that has the report page layout set first, so the page
    // count PrintoutLayout measures should match the pages printPrintout then emits; the first
    // test checks this by reading the PDF back.
    QPdfWriter writer(QString::fromStdString(pdf.string()));
    writer.setPageLayout(reportPageLayout());
    const int pages = PrintoutLayout(fields, writer).pageCount();
    EXPECT_TRUE(printPrintout(fields, writer));
    return pages;
}

TEST(PrintoutTest, FaultLinesFlowOverPagesThatAllHaveHeaderAndFooter) {
    test::TempFolder folder;
    const auto pdf = folder / "60.pdf";
    // With 60 fault lines more than one page is expected; every page must carry the full header
    // and the footer, and the footer must hold that page's own number, e.g. "Strona 2" on the
    // second page.
    const int pages = printToPdf(fieldsWithFaults(60), pdf);
    EXPECT_GT(pages, 1);
    ASSERT_EQ(pdfPageCount(pdf), pages);
    std::string all;
    for (int page = 1; page <= pages; ++page) {
        const std::string text = pdfPageText(pdf, page);
        for (const std::string& expected :
             {std::string("Harmodyne"), std::string("wersja 6.0"), std::string("Dane warsztatu:"),
              std::string("Auto-Serwis Kowalski"), std::string("Numer rejestracyjny"),
              kFooterText.toStdString(), "Strona " + std::to_string(page)})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << " on page " << page;
        // Page texts are joined so each fault line is found whichever page it fell on; 31 sits in
        // the middle of the list and 60 at its end.
        all += text;
    }
    for (const char* line : {"1. 00532", "31. 00532", "60. 00532"})
        EXPECT_NE(all.find(line), std::string::npos) << line;
}

TEST(PrintoutTest, LongLinesWrapAndAnEmptyReportStillPrintsAPage) {
    test::TempFolder folder;
    PrintoutFields fields = fieldsWithFaults(1);
    // One entry of 100 words with no line break must be wrapped into several rows, while the
    // trailing blank and empty entries give no rows at all.
    fields.MKody << QStringLiteral("słowo ").repeated(100) << QStringLiteral(" ") << QString();
    QPdfWriter writer(QString::fromStdString((folder / "x.pdf").string()));
    writer.setPageLayout(reportPageLayout());
    const PrintoutLayout layout(fields, writer);
    ASSERT_EQ(layout.pageCount(), 1);
    // The count line, the empty line, the fault, then the long line in rows;
    // the blank lines at the end take no rows.
    const QStringList& rows = layout.rows(0);
    // The count line, the empty line and the fault take three rows, so more than five means the
    // long line took at least three rows.
    EXPECT_GT(rows.size(), 5);
    EXPECT_TRUE(rows.back().startsWith(QStringLiteral("słowo")));
    // Counting the word across all joined rows checks that wrapping neither drops nor repeats any
    // of the 100 words.
    EXPECT_EQ(rows.join(QString()).count(QStringLiteral("słowo")), 100);

    // Empty fields still lay out and print exactly one page.
    EXPECT_EQ(printToPdf({}, folder / "empty.pdf"), 1);
    EXPECT_EQ(pdfPageCount(folder / "empty.pdf"), 1);
}

TEST(PrintoutTest, TextsOfADamagedFilePrintWithoutHarm) {
    test::TempFolder folder;
    // The length 9 is passed explicitly because the literal holds a NUL byte, and a plain char
    // pointer would end the string there; the long info value, the repeated byte and the control
    // characters together act as a damaged file.
    const ReportContent damaged =
        parseReportFile("[info]\r\n" + std::string(2000, 'x') + "\r\n[faults]\r\n" +
                        std::string(600, '\x9F') + std::string("\r\n\x00\x01\x1B\t\r\r\n", 9));
    PrintoutFields fields;
    fields.setReport(damaged);
    EXPECT_EQ(printToPdf(fields, folder / "damaged.pdf"), 1);
    const std::string page = pdfPageText(folder / "damaged.pdf", 1);
    // A value longer than its row is cut and marked with an ellipsis rather than wrapped or
    // overflowing.
    EXPECT_NE(page.find("xxx…"), std::string::npos) << "a value too long for its row is cut";
    EXPECT_NE(page.find("źźź"), std::string::npos);
}

TEST(PrintoutTest, ASavedReportPrintsAgainWithTheCurrentHeaderLines) {
    ReportFixture report;
    // The configuration is written before the preview, so the header lines come from the current
    // file and not from the saved report; LFirma2 and LWsc are preset to check that stale values
    // are replaced, with L2 absent from the file giving an empty LFirma2.
    report.writeConfig("[Nagłówek]\nL1=Auto-Serwis Nowak\nL4=NIP 123-456-78-90\n");
    const auto saved =
        report.folder.write("Wydruki/raport.dts", test::goldenReport("fault_report.dts"));
    TForm_Wydruk& printout = report.printout();
    printout.LFirma2 = QStringLiteral("z poprzedniego wydruku");
    printout.LWsc = QStringLiteral("z poprzedniego wydruku");
    test::PdfPrinting printing(report.folder / "podglad.pdf");

    // The fields are filled as soon as previewReportFile returns, while the preview dialog only
    // comes later from the event loop, which is why the check below waits for it.
    ASSERT_TRUE(printout.previewReportFile(QString::fromStdString(saved.string())));
    EXPECT_EQ(printout.LFirma1, QStringLiteral("Auto-Serwis Nowak"));
    EXPECT_EQ(printout.LFirma2, QString());
    EXPECT_EQ(printout.LFirma4, QStringLiteral("NIP 123-456-78-90"));
    // The values as saved, each with the blank that follows it in the file.
    EXPECT_EQ(printout.values(), test::valuesOfTheStoredReport(" "));
    EXPECT_EQ(printout.MKody,
              (QStringList{QStringLiteral("Ilość kodów błędów: 2"), QString(),
                           QStringLiteral("1. 00532 - Napięcie zasilania B+ - Sygnał za mały"),
                           QStringLiteral("2. 01314 - brak opisu kodu")}));

    ASSERT_TRUE(waitUntil([&] { return !printing.kinds.empty(); }));
    EXPECT_EQ(printing.kinds, std::vector{PrintDialogKind::Preview});
    const std::string page = pdfPageText(report.folder / "podglad.pdf", 1);
    for (const char* expected : {"Auto-Serwis Nowak", "NIP 123-456-78-90", "Škoda Octavia", "00033",
                                 "07500", "1. 00532 - Napięcie zasilania B+"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected;
}

TEST(PrintoutTest, AFileThatCannotBeOpenedShowsNothing) {
    ReportFixture report;
    TForm_Wydruk& printout = report.printout();
    printout.LData = QStringLiteral("kept");
    // A missing file and a folder both fail to open; no preview timer is started and LData keeps
    // its earlier value, so a failed open leaves the printout as it was.
    for (const auto& path : {report.folder / "brak.dts", report.folder.path()})
        EXPECT_FALSE(printout.previewReportFile(QString::fromStdString(path.string())));
    EXPECT_FALSE(printout.PreviewTimer->isActive());
    EXPECT_EQ(printout.LData, QStringLiteral("kept"));
}

TEST(PrintoutTest, APrinterThatCannotBePrintedOnIsReported) {
    ReportFixture report;
    // The PDF target lies in a folder that does not exist, so printing fails and must be reported
    // with a critical message.
    test::PdfPrinting printing(report.folder / "brak" / "wydruk.pdf");
    report.printout().PrintTimer->start();
    ASSERT_TRUE(waitUntil([&] { return !report.harness.messages.requests.empty(); }));
    EXPECT_EQ(report.harness.messages.requests[0].icon, QMessageBox::Critical);
}

TEST(PrintoutTest, PrintingIsAvailableWithoutAnyPrinterInstalled) {
    ReportFixture report;
    // printingAvailable must read 1 in the test run, where no printer is installed.
    EXPECT_EQ(globalSettings.printingAvailable, 1);
}

}  // namespace
}  // namespace hd
