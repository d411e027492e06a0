// The fault code screen against the demo vehicle: reading on opening, the
// detailed view of KWP2000 units, clearing with a fault that stays, an empty
// memory, refusals, closing, and its list saved and printed again.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <nlohmann/json.hpp>

#include "report/printout.h"
#include "report_round_trip.h"
#include "resources/screen_resource_set.h"
#include "screen_program.h"
#include "screens/fault_codes_screen.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

using test::ProgramSetup;
using test::ScreenProgram;
using test::waitUntil;

std::vector<std::string> lines(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& line : list)
        result.push_back(line.toStdString());
    return result;
}

std::vector<std::string> lines(const TForm_Kody& screen) {
    return lines(screen.faultListLines());
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The program connected to one unit, its fault screen open.
class FaultScreenTest : public ::testing::Test {
protected:
    // Builds a fresh program for each test with the given connection way and profile text,
    // connects to the unit address and then shows the fault screen. Every later step needs the one
    // before it, so each ASSERT stops the test at the first failure. The profile defaults to the
    // demo text, so only tests that change the unit pass their own.
    void open(const char* address, const char* way, std::string profile = test::demoProfileText()) {
        program = std::make_unique<ScreenProgram>(
            ProgramSetup{.connectionWay = way, .profile = std::move(profile)});
        ASSERT_TRUE(program->started);
        ASSERT_TRUE(program->connectTo(address));
        screen = &program->screen<TForm_Kody>(ScreenRole::FaultCodes);
        program->screens().show(ScreenRole::FaultCodes);
        ASSERT_TRUE(screen->visibleFlag());
    }
    // Polls until the memo holds any text at all, not any particular content; after a clear, the
    // memo must first go empty for this to mean that a new list has arrived.
    bool waitForList() const {
        return waitUntil([&] { return !screen->M_KODY->toPlainText().isEmpty(); });
    }
    // Both the check box and its label must be enabled, so a state where the two disagree counts
    // as unavailable.
    bool detailsAvailable() const {
        return screen->CB_SZCZEGOLY->isEnabled() && screen->L_SZCZEGOLY->isEnabled();
    }
    // Takes any widget, so the label can be clicked the same way as the check box.
    void clickDetails(QWidget* control) const { test::click(*control); }
    // Closes through the back button, the only way the screen closes, and then leaves the menu, so
    // no test leaves either window shown. Each step is skipped if opening failed early or the test
    // already closed that window.
    void TearDown() override {
        if (screen && screen->isVisible()) screen->B_POWROT->click();
        if (program && program->menu().isVisible()) program->leaveMenu();
    }

    // Owns the program for the whole test; screen points into it and is valid only while program
    // exists.
    std::unique_ptr<ScreenProgram> program;
    TForm_Kody* screen = nullptr;
};

TEST_F(FaultScreenTest, Kw1281UnitListsItsFaultsClearsAndNeverOffersDetails) {
    open("01", "Tylko KWP");
    EXPECT_EQ(screen->P_IDENT->text(), program->menu().P_IDENT->text());
    EXPECT_EQ(screen->P_KOMPONENT->text(), program->menu().P_KOMPONENT->text());
    EXPECT_FALSE(screen->P_IDENT->text().isEmpty());
    ASSERT_TRUE(waitForList()) << "read at once on opening";
    const std::vector<std::string> listed = lines(*screen);
    // Seven lines: the count line, a blank line, and then the five faults that the count
    // announces.
    ASSERT_EQ(listed.size(), 7u);
    EXPECT_EQ(listed[0], "Ilość kodów błędów: 5");
    EXPECT_EQ(listed[1], "");
    for (size_t i = 2; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].rfind(std::to_string(i - 1) + ". ", 0), 0u) << listed[i];
        // Every fault of this unit has a description, so no line falls back to the no-description
        // text.
        EXPECT_EQ(listed[i].find(" - brak opisu kodu"), std::string::npos) << listed[i];
    }
    EXPECT_EQ(listed[2],
              "1. 16684 - Wykryto wypadanie zapłonów w kilku cylindrach (P0300) - usterka bez "
              "bliższego określenia")
        << "the description and the status text";

    // Gives any details reply time to arrive before the test asserts that there is none; checking
    // right after the list would pass even if details came later.
    test::runEventLoopFor(500);  // a KW1281 unit stores no details
    EXPECT_FALSE(detailsAvailable());
    clickDetails(screen->L_SZCZEGOLY);
    // The list must be exactly as it was, so the click on the disabled label toggled nothing.
    EXPECT_EQ(lines(*screen), listed) << "a disabled check box does nothing";

    screen->B_KASUJ->click();
    // The click empties the memo at once. That is what lets the following waitForList detect the
    // new list rather than the old one.
    EXPECT_TRUE(screen->M_KODY->toPlainText().isEmpty()) << "emptied when pressed";
    ASSERT_TRUE(waitForList());
    const std::vector<std::string> fresh = lines(*screen);
    // One fault survives the clear, so the fresh list is the count line, a blank line and that
    // fault, with the same text as the first entry before.
    ASSERT_EQ(fresh.size(), 3u) << "the fault that is still there reappears";
    EXPECT_EQ(fresh[0], "Ilość kodów błędów: 1");
    EXPECT_EQ(fresh[2], listed[2]);
    EXPECT_FALSE(detailsAvailable());
    // No message box was asked for during the whole reading and clearing.
    EXPECT_TRUE(program->messages.requests.empty());
}

TEST_F(FaultScreenTest, CanUnitOffersTheDetailedViewThatTogglesBackExactly) {
    open("09", "Tylko CAN");
    ASSERT_TRUE(waitForList());
    const std::vector<std::string> plain = lines(*screen);
    // Four lines: the count, a blank line and two faults.
    ASSERT_EQ(plain.size(), 4u);
    // Details arrive in a separate reply after the list, hence this second wait.
    ASSERT_TRUE(waitUntil([&] { return detailsAvailable(); }));
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "");
    EXPECT_EQ(lines(*screen), plain) << "the view does not change by itself";

    clickDetails(screen->CB_SZCZEGOLY);
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "X");
    const std::vector<std::string> detailed = lines(*screen);
    // The count, the blank line and the first fault are unchanged. The detail lines are inserted
    // after the first fault, and plain[3], the second fault, follows them.
    EXPECT_EQ(std::vector(detailed.begin(), detailed.begin() + 3),
              std::vector(plain.begin(), plain.begin() + 3));
    for (const char* line : {"       Priorytet: 2", "       Częstość: 6", "       Licznik: 38",
                             "       Przebieg: 104250 km"})
        EXPECT_TRUE(contains(detailed, line)) << line;
    EXPECT_TRUE(contains(detailed, plain[3])) << "the second fault follows the first's details";
    // The four detail lines checked above plus at least three more, so more than six lines are
    // added.
    EXPECT_GT(detailed.size(), plain.size() + 6);

    clickDetails(screen->L_SZCZEGOLY);  // the label acts as the box
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "");
    EXPECT_EQ(lines(*screen), plain);

    clickDetails(screen->L_SZCZEGOLY);
    ASSERT_EQ(screen->CB_SZCZEGOLY->text(), "X");
    screen->B_CZYTAJ->click();
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "") << "reading turns the view off";
    // Both controls stay disabled from the click until details for the new list arrive.
    EXPECT_FALSE(detailsAvailable()) << "until the new details arrive";
    ASSERT_TRUE(waitForList());
    EXPECT_EQ(lines(*screen), plain);
    EXPECT_TRUE(waitUntil([&] { return detailsAvailable(); }));

    screen->B_KASUJ->click();
    ASSERT_TRUE(waitForList());
    const std::vector<std::string> fresh = lines(*screen);
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(fresh[2], plain[2]) << "the fault that is still there reappears";
    EXPECT_TRUE(program->messages.requests.empty());
}

TEST_F(FaultScreenTest, ANewListWithdrawsTheDetailsOfTheOldOne) {
    open("09", "Tylko CAN");
    ASSERT_TRUE(waitUntil([&] { return detailsAvailable(); }));
    clickDetails(screen->CB_SZCZEGOLY);
    ASSERT_EQ(screen->CB_SZCZEGOLY->text(), "X");

    // A reading the session made by itself, after a clear: nothing stored any
    // more, so no details follow.
    EventDispatcher& dispatcher = program->context().dispatcher();
    // An empty fault event sent straight to the dispatcher, without going through the unit.
    dispatcher.dispatch({EvFaults, {}});
    EXPECT_FALSE(detailsAvailable());
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "");
    EXPECT_EQ(lines(*screen),
              std::vector<std::string>{"Brak kodów - wykonać zwykłe czynności sprawdzające"});
    // Even a details event that arrives after the empty list must not enable the view.
    dispatcher.dispatch({EvFaultDetails, {}});
    EXPECT_FALSE(detailsAvailable()) << "no details of an empty memory";
    clickDetails(screen->L_SZCZEGOLY);
    // The list stays the single no-faults line.
    EXPECT_EQ(lines(*screen).size(), 1u);
}

TEST_F(FaultScreenTest, ReadingAndClearingButtonsWearTheFunctionButtonFace) {
    open("46", "Tylko CAN");
    // Both buttons are compared as images, pixel for pixel, against the one function-button
    // picture.
    const QImage face = screenPicture(slot::kFunctionButton).toImage();
    EXPECT_EQ(screen->B_CZYTAJ->face().toImage(), face);
    EXPECT_EQ(screen->B_KASUJ->face().toImage(), face);
}

TEST_F(FaultScreenTest, EmptyMemoryShowsOneLineAndNoDetails) {
    // Unit 46 with its fault list replaced by an empty JSON array.
    open("46", "Tylko CAN", test::demoProfileWith("46", {{"faultCodes", nlohmann::json::array()}}));
    ASSERT_TRUE(waitForList());
    EXPECT_EQ(lines(*screen),
              std::vector<std::string>{"Brak kodów - wykonać zwykłe czynności sprawdzające"});
    // Waits as in the KW1281 test, so a late details reply would be caught.
    test::runEventLoopFor(500);
    EXPECT_FALSE(detailsAvailable());
}

TEST_F(FaultScreenTest, RefusedReadingAndClearingShowTheirMessages) {
    // Two refusals, each used once ("times": 1). The messages show the first one failing the
    // reading posted on opening and the second failing the clearing.
    const nlohmann::json refusals =
        nlohmann::json::array({{{"kind", "refused"}, {"request", "18"}, {"times", 1}},
                               {{"kind", "refused"}, {"request", "14"}, {"times", 1}}});
    open("46", "Tylko CAN", test::demoProfileWith("46", {{"inject", refusals}}));
    ASSERT_TRUE(waitUntil([&] { return !program->messages.requests.empty(); }));
    const MessageRequest& reading = program->messages.requests.front();
    EXPECT_EQ(reading.text.toStdString(), "Nie udało się odczytać kodów błędów. Spróbuj ponownie.");
    EXPECT_EQ(reading.caption.toStdString(), "Harmodyne");
    EXPECT_EQ(reading.icon, QMessageBox::Critical);
    EXPECT_TRUE(screen->M_KODY->toPlainText().isEmpty());

    screen->B_KASUJ->click();
    ASSERT_TRUE(waitUntil([&] { return program->messages.requests.size() == 2; }));
    EXPECT_EQ(program->messages.requests[1].text.toStdString(),
              "Nie udało się skasować kodów błędów. Spróbuj ponownie.");
    EXPECT_TRUE(screen->M_KODY->toPlainText().isEmpty());
    // Both refusals are used up, so this reading is answered.
    screen->B_CZYTAJ->click();  // the unit answers again
    ASSERT_TRUE(waitForList());
    // faultListLines is a QStringList, so size() is an int; 3 lines means the count, a blank line
    // and one fault.
    EXPECT_EQ(screen->faultListLines().size(), 3);
}

TEST_F(FaultScreenTest, ReadsAgainOnceALinkLostDuringTheReadingIsResumed) {
    // The unit stays silent once on this request while the screen reads on opening.
    const nlohmann::json silentOnce =
        nlohmann::json::array({{{"kind", "noAnswer"}, {"request", "18"}, {"times", 1}}});
    open("02", "Tylko KWP", test::demoProfileWith("02", {{"inject", silentOnce}}));
    // The resume screen is shown while the link is rebuilt, and the memo stays empty in the
    // meantime.
    ASSERT_TRUE(waitUntil([&] { return program->resume().isVisible(); }));
    EXPECT_TRUE(screen->M_KODY->toPlainText().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !program->resume().isVisible(); }));
    ASSERT_TRUE(waitForList()) << "the screen posts its reading anew on the new link";
    EXPECT_EQ(lines(*screen).front(), "Ilość kodów błędów: 2");
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(program->messages.requests.empty());
}

TEST_F(FaultScreenTest, ClosesOnlyThroughItsBackButton) {
    open("46", "Tylko CAN");
    ASSERT_TRUE(waitForList());
    // close() returns false when the close event is ignored, so the screen stays shown.
    EXPECT_FALSE(screen->close()) << "the window's close command is refused";
    EXPECT_TRUE(screen->isVisible());
    screen->B_POWROT->click();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_FALSE(screen->visibleFlag());
    EXPECT_TRUE(program->menu().isVisible());
}

// "Zapisz" with the detailed view on, then "Drukuj z pliku" of the options.
TEST_F(FaultScreenTest, SavedReportPrintsAgainWithTheSameValuesAndFaultLines) {
    open("09", "Tylko CAN");
    ASSERT_TRUE(waitUntil([&] { return detailsAvailable(); }));
    clickDetails(screen->CB_SZCZEGOLY);
    // Saves through the Zapisz button to the given file, fills three fields of the vehicle-data
    // dialog and prints the file again. The returned list records each print dialog that appeared.
    const std::vector<PrintDialogKind> dialogs = test::saveAndPrintAgain(
        *program, *screen->B_ZAPISZ, "raport.dts", [](TForm_KonfigWydruk2& dialog) {
            dialog.Edit_Marka->setText(QStringLiteral("Škoda Octavia"));
            dialog.Edit_Numer->setText(QStringLiteral("WE 12345"));
            dialog.Edit_Przebieg->setText(QStringLiteral("187 500"));
        });
    EXPECT_EQ(dialogs, std::vector{PrintDialogKind::Preview});

    const auto& dialog = program->screen<TForm_KonfigWydruk2>(ScreenRole::VehicleData);
    const TForm_Polacz& menu = program->menu();
    // Seven values in the order the printout holds them: the date, the three typed fields, the
    // identity and component joined by ", ", and two more menu fields.
    const std::array<QString, 7> saved{
        dialog.Edit_Data->text(),
        QStringLiteral("Škoda Octavia"),
        QStringLiteral("WE 12345"),
        QStringLiteral("187 500"),
        menu.P_IDENT->text() + QStringLiteral(", ") + menu.P_KOMPONENT->text(),
        menu.P_WSC->text(),
        menu.P_KODOWANIE->text()};
    const auto& printout = program->screen<TForm_Wydruk>(ScreenRole::Printout);
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(printout.values()[i], saved[i] + QLatin1Char(' ')) << "value " << i;
    EXPECT_EQ(lines(printout.MKody), lines(*screen));
    // More than ten lines, which this unit's plain list (four lines) cannot reach, so the detailed
    // view is what was saved.
    EXPECT_GT(printout.MKody.size(), 10) << "the detailed view as shown";
}

}  // namespace
}  // namespace hd
