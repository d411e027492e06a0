// The slow-code screens against the demo vehicle's blink-code unit, on
// simulated protocol time: reading and clearing step by step with their
// progress, the end code, the interface's endings, the short time and the
// line set-up, Cancel in the instruction, leaving during a reading, an
// interface that falls silent, and the list saved and printed again.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/printout.h"
#include "report_round_trip.h"
#include "screen_program.h"
#include "screens/slow_codes_choice_screen.h"
#include "screens/slow_codes_screen.h"

namespace hd {
namespace {

using test::ProgramSetup;
using test::ScreenProgram;
using test::waitUntil;

// The instruction shown before each line set-up. Tests compare message texts against it, and the
// endings test counts how often it appears to show that a new start sets the line up again.
const char* const kInstruction =
    "1. Wyłącz zapłon,\n2. Odczekaj 1 sekundę,\n3. Włącz zapłon,\n4. Naciśnij OK";

// Builds a profile text from the demo profile with its blink-code unit replaced and its interface
// section set, by default to an empty object, so a test can vary only the unit's codes or the
// interface's behaviour. For example, {"faultCodes", {1234}} gives a unit that reports the single
// code 1234.
std::string vehicleWithBlinkUnit(const nlohmann::json& unit,
                                 const nlohmann::json& interface = nlohmann::json::object()) {
    nlohmann::json profile = nlohmann::json::parse(test::demoProfileText());
    profile["blinkCodeUnit"] = unit;
    profile["interface"] = interface;
    return profile.dump();
}

// Copies a QStringList into std::string lines so gtest can compare them with plain string vectors
// and print them on failure.
std::vector<std::string> lines(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& line : list)
        result.push_back(line.toStdString());
    return result;
}

// The fixture holds one screen program per test. open must run first, because step, digits, listed
// and TearDown all use the screen pointer it sets.
class SlowCodesScreenTest : public ::testing::Test {
protected:
    // Starts a program on simulated protocol time, goes from the main screen's button to the
    // choice screen, and from there into the slow-code screen in the given mode. A failed ASSERT
    // here only returns from open; the test body still goes on.
    void open(SlowCodesMode mode, std::string profile = test::demoProfileText()) {
        program = std::make_unique<ScreenProgram>(
            ProgramSetup{.profile = std::move(profile), .simulatedTime = true});
        ASSERT_TRUE(program->started);
        program->main().B_WOLNE->click();
        choice = &program->screen<TForm_SlowOpcje>(ScreenRole::SlowCodeChoice);
        ASSERT_TRUE(choice->isVisible());
        screen = &program->screen<TForm_Slow>(ScreenRole::SlowCodes);
        reopen(mode);
        // Records each handled event code together with the action line's text just after it. The
        // connection is made after reopen, so only events from the test's own steps are recorded;
        // events from showing the screen are not.
        QObject::connect(&program->context().dispatcher(), &EventDispatcher::eventHandled, screen,
                         [this](uint16_t code) {
                             events.push_back(code);
                             actions.push_back(screen->L_AKCJA->text().toStdString());
                         });
    }
    // Presses the choice screen's clear or read button by mode. It is also used on its own to show
    // the screen again after B_KONIEC, reusing the same program and session.
    void reopen(SlowCodesMode mode) const {
        (mode == SlowCodesMode::Clearing ? choice->B_KASUJ : choice->B_CZYTAJ)->click();
        ASSERT_TRUE(screen->isVisible());
        ASSERT_TRUE(screen->visibleFlag());
    }
    // Presses the step button; returns when the controls are enabled again.
    bool step() const {
        screen->B_CZYTAJ->click();
        // The result tells whether the step button came back enabled. Tests wrap it in ASSERT_TRUE
        // so that a step that never finishes stops the test.
        return waitUntil([&] { return screen->B_CZYTAJ->isEnabled(); });
    }
    // These are the three controls a step disables. All three enabled means the screen is idle
    // between steps.
    bool controlsEnabled() const {
        return screen->B_CZYTAJ->isEnabled() && screen->CB_CZAS->isEnabled() &&
               screen->CB_SZCZEGOLY->isEnabled();
    }
    // Joins the digit labels' texts: an idle screen gives "____", a read code gives for example
    // "2312".
    std::string digits() const {
        std::string shown;
        for (const QLabel* digit : screen->L_CODE_D)
            shown += digit->text().toStdString();
        return shown;
    }
    std::vector<std::string> listed() const { return lines(screen->codeLines()); }
    const MessageRequest& lastMessage() const { return program->messages.requests.back(); }
    // Returns an empty string when no message was requested, so back() is never called on an empty
    // vector.
    std::string lastText() const {
        return program->messages.requests.empty() ? "" : lastMessage().text.toStdString();
    }
    // Counts how often one event code was handled. For example, EvSlowSending is handled three
    // times with the 15 s short time.
    size_t count(uint16_t code) const { return std::ranges::count(events, code); }
    void TearDown() override {
        if (screen && screen->isVisible()) screen->B_KONIEC->click();
    }

    std::unique_ptr<ScreenProgram> program;
    TForm_SlowOpcje* choice = nullptr;
    TForm_Slow* screen = nullptr;
    std::vector<uint16_t> events;
    std::vector<std::string> actions;  // the action line after each event
};

// With the demo unit, each press reads one code. The fourth press meets the end code.
TEST_F(SlowCodesScreenTest, ReadingListsTheDemoCodesWithTheirTextsAndEndsWithTheEndCode) {
    open(SlowCodesMode::Reading);
    EXPECT_EQ(screen->Label1->text().toStdString(), "ODCZYT KODÓW BŁĘDÓW");
    EXPECT_EQ(screen->Label3->text().toStdString(), "Czas zwarcia przy odczycie:");
    EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), "Czytaj kody");
    EXPECT_EQ(digits(), "____");
    EXPECT_TRUE(screen->Label8->isHidden());

    // The first press asks for the instruction once, then runs the line set-up and reads the first
    // code.
    ASSERT_TRUE(step());
    ASSERT_FALSE(program->messages.requests.empty());
    const MessageRequest instruction = program->messages.requests.front();
    EXPECT_EQ(instruction.text.toStdString(), kInstruction);
    EXPECT_EQ(instruction.caption.toStdString(), "Wykonaj poniższą instrukcję");
    EXPECT_EQ(instruction.icon, QMessageBox::Information);
    EXPECT_EQ(instruction.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(program->messages.requests.size(), 1u);

    // The first recorded action is skipped. The last two entries are equal because the action line
    // still names the fourth digit when the finished code's event is handled.
    const std::vector<std::string> progress(actions.begin() + 1, actions.end());
    EXPECT_EQ(
        progress,
        (std::vector<std::string>{
            "Wysyłanie informacji do sterownika ...", "Oczekiwanie na odpowiedź sterownika ...",
            "Odczyt numeru kodu błędu ...", "Odczyt kodu, 1 cyfra", "Odczyt kodu, 2 cyfra",
            "Odczyt kodu, 3 cyfra", "Odczyt kodu, 4 cyfra", "Odczyt kodu, 4 cyfra"}))
        << "the line set-up first, the complete code last";
    EXPECT_EQ(digits(), "2312");
    EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), "Następny kod");
    EXPECT_EQ(listed(), std::vector<std::string>{"2312 Czujnik temperatury płynu chłodzącego"});
    EXPECT_EQ(screen->countLine().toStdString(), "Liczba kodów błędów: 1");

    // The next press reads straight on. The message count checked below stays 1, so no instruction
    // comes between codes.
    ASSERT_TRUE(step());
    EXPECT_EQ(digits(), "2142") << "each digit label shows its digit";
    ASSERT_TRUE(step());
    const std::vector<std::string> all{"2312 Czujnik temperatury płynu chłodzącego",
                                       "2142 Czujnik spalania stukowego 1: brak sygnału",
                                       "4431 Zawór stabilizacji biegu jałowego"};
    EXPECT_EQ(listed(), all);
    EXPECT_EQ(program->messages.requests.size(), 1u) << "no instruction between codes";

    // The end code shows the end message, sets the count to 3, restores the start caption, empties
    // the action line and resets the digits. The list itself is kept.
    ASSERT_TRUE(step());
    EXPECT_EQ(lastText(), "Koniec odczytu kodów błędów!");
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_EQ(listed(), all);
    EXPECT_EQ(screen->countLine().toStdString(), "Liczba kodów błędów: 3");
    EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), "Czytaj kody");
    EXPECT_TRUE(screen->L_AKCJA->text().isEmpty());
    EXPECT_EQ(digits(), "____");
    EXPECT_TRUE(controlsEnabled());
}

// In clearing mode the time label is longer, so the time box moves right to x 508 and Label4 moves
// to x 573.
TEST_F(SlowCodesScreenTest, ClearingStepsThroughTheOutputTestsAsElementNumbers) {
    open(SlowCodesMode::Clearing);
    EXPECT_EQ(screen->Label1->text().toStdString(),
              "KASOWANIE KODÓW BŁĘDÓW ORAZ TEST ELEMENTÓW WYKONAWCZYCH");
    EXPECT_EQ(screen->Label3->text().toStdString(), "Czas zwarcia przy kasowaniu:");
    EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), "Kasuj kody");
    EXPECT_EQ(screen->CB_CZAS->x(), 508) << "behind the longer label";
    EXPECT_EQ(screen->Label4->x(), 573);

    ASSERT_TRUE(step());
    EXPECT_EQ(lastText(), kInstruction);
    // Only the four actions after the skipped first one are compared. They run from clearing
    // through activating the tests to the first digit.
    const std::vector<std::string> progress(actions.begin() + 1, actions.begin() + 5);
    EXPECT_EQ(progress,
              (std::vector<std::string>{
                  "Trwa kasowanie ...", "Próba aktywacji testów elementów wykonawczych ...",
                  "Odczyt numeru testowanego elementu ...", "Odczyt kodu, 1 cyfra"}));
    // Output tests are listed by element number with a test suffix, and the button then offers the
    // next test.
    EXPECT_EQ(listed(), std::vector<std::string>{
                            "1261 Przekaźnik pompy paliwa (test elementu wykonawczego)"});
    EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), "Kolejny test");
    ASSERT_TRUE(step());
    EXPECT_EQ(listed().back(), "2341 Regulacja sondy lambda: przekroczona granica regulacji");
    ASSERT_TRUE(step());
    // The third press ends the clearing. The two listed tests stay in the list.
    EXPECT_EQ(lastText(), "Koniec kasowania kodów błędów!");
    EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), "Kasuj kody");
    EXPECT_EQ(listed().size(), 2u);
}

// An empty code array makes the unit's first code the end code. The count line then shows neither
// colon nor number.
TEST_F(SlowCodesScreenTest, AFirstCodeOf0000EndsAtOnceWithAnEmptyList) {
    open(SlowCodesMode::Reading, vehicleWithBlinkUnit({{"faultCodes", nlohmann::json::array()}}));
    ASSERT_TRUE(step());
    EXPECT_EQ(lastText(), "Koniec odczytu kodów błędów!");
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(screen->countLine().toStdString(), "Liczba kodów błędów");
    EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), "Czytaj kody");
}

// 1234 has no text in the code table, so it is listed with the fallback description.
TEST_F(SlowCodesScreenTest, ACodeWithoutTextIsListedWithoutDescription) {
    open(SlowCodesMode::Reading, vehicleWithBlinkUnit({{"faultCodes", {1234}}}));
    ASSERT_TRUE(step());
    EXPECT_EQ(digits(), "1234");
    EXPECT_EQ(listed(), std::vector<std::string>{"1234 - brak opisu kodu"});
}

// The endings the interface reports, in both modes: the next press starts anew.
TEST_F(SlowCodesScreenTest, EndingsReportedByTheInterfaceEnableTheControlsForANewStart) {
    // A null unit erases the blink-code unit from the profile. The interface then reports no
    // answer when reading and codes cleared when clearing. badSignal gives the bad-signal ending
    // in both modes.
    const struct {
        SlowCodesMode mode;
        nlohmann::json unit;
        const char* message;
        const char* caption;
    } cases[] = {
        {SlowCodesMode::Reading, nullptr, "Brak odpowiedzi sterownika!", "Czytaj kody"},
        {SlowCodesMode::Clearing, nullptr, "Kody błędów zostały skasowane!", "Kasuj kody"},
        {SlowCodesMode::Reading,
         {{"badSignal", true}},
         "Nieprawidłowy sygnał ze sterownika!",
         "Czytaj kody"},
        {SlowCodesMode::Clearing,
         {{"badSignal", true}},
         "Nieprawidłowy sygnał ze sterownika!",
         "Kasuj kody"},
    };
    for (const auto& c : cases) {
        nlohmann::json profile = nlohmann::json::parse(test::demoProfileText());
        if (c.unit.is_null())
            profile.erase("blinkCodeUnit");
        else
            profile["blinkCodeUnit"] = c.unit;
        open(c.mode, profile.dump());
        // Each case is pressed twice. After an ending, the second press starts with the
        // instruction again, which the count of 2 below shows.
        for (int press = 0; press < 2; ++press) {
            ASSERT_TRUE(step()) << c.message;
            EXPECT_EQ(lastText(), c.message);
            EXPECT_EQ(lastMessage().icon, QMessageBox::Critical) << c.message;
            EXPECT_EQ(lastMessage().caption.toStdString(), "Harmodyne");
            EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), c.caption);
            EXPECT_TRUE(screen->L_AKCJA->text().isEmpty());
            EXPECT_TRUE(controlsEnabled());
        }
        EXPECT_EQ(std::ranges::count_if(
                      program->messages.requests,
                      [](const MessageRequest& m) { return m.text.toStdString() == kInstruction; }),
                  2)
            << "the second press set the line up again: " << c.message;
        // Closes the screen and drops the program so the next open builds a fresh one. The
        // recorded events are cleared because they came from the old program.
        screen->B_KONIEC->click();
        program.reset();
        events.clear();
        actions.clear();
    }
}

TEST_F(SlowCodesScreenTest, TheShortTimeAndTheJoinedLinesAreKeptFromOneShowingToTheNext) {
    open(SlowCodesMode::Reading);
    DiagSession& session = program->context().session();
    // The defaults are item "5", which puts 5000 ms in the session, a blank join panel, and line
    // configuration 0xBE.
    EXPECT_EQ(screen->CB_CZAS->currentText().toStdString(), "5");
    EXPECT_EQ(session.slowShortTime, 5000u);
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "");
    EXPECT_EQ(session.slowLineConfig, 0xBE);

    // Index 2 is "15" and gives 15000 ms. Clicking the panel marks it X and switches the line
    // configuration to 0x9C.
    screen->CB_CZAS->setCurrentIndex(2);
    EXPECT_EQ(session.slowShortTime, 15000u);
    test::click(*screen->CB_SZCZEGOLY);
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "X");
    EXPECT_EQ(session.slowLineConfig, 0x9C);
    ASSERT_TRUE(step());
    EXPECT_EQ(count(EvSlowSending), 3u) << "the interface shorted the line for 15 s";

    // Both session values outlive leaving and showing again, even in the other mode. The code list
    // and the count line start empty.
    screen->B_KONIEC->click();
    ASSERT_FALSE(screen->isVisible());
    reopen(SlowCodesMode::Clearing);
    EXPECT_EQ(screen->CB_CZAS->currentText().toStdString(), "15");
    EXPECT_EQ(session.slowShortTime, 15000u);
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "X");
    EXPECT_TRUE(listed().empty()) << "the list of the last showing is gone";
    EXPECT_EQ(screen->countLine().toStdString(), "Liczba kodów błędów:");

    // Clicking Label2 toggles the panel just as clicking the panel does, here back to blank and
    // 0xBE.
    test::click(*screen->Label2);  // the label acts as the panel
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "");
    EXPECT_EQ(session.slowLineConfig, 0xBE);
    // An added item that is not a number sets the short time to 5000 ms.
    screen->CB_CZAS->addItem(QStringLiteral("?"));
    screen->CB_CZAS->setCurrentIndex(3);
    EXPECT_EQ(session.slowShortTime, 5000u) << "an item that is no number counts as 5";
}

TEST_F(SlowCodesScreenTest, CancelInTheInstructionLeavesListAndCaptionAndStartsNoReading) {
    open(SlowCodesMode::Reading);
    {
        // The override is scoped to this block, so Cancel answers only the first step's
        // instruction. Later steps get the default handler.
        const MessageHandlerOverride cancel(
            [](const MessageRequest&) { return QMessageBox::Cancel; });
        ASSERT_TRUE(step());
    }
    EXPECT_TRUE(controlsEnabled());
    EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), "Czytaj kody");
    EXPECT_TRUE(listed().empty());
    // Runs the loop for 200 ms to show that after Cancel only the line-ready event was handled and
    // no reading followed.
    test::runEventLoopFor(200);
    EXPECT_EQ(events, std::vector<uint16_t>{EvSlowLineReady}) << "no reading run";
    EXPECT_TRUE(screen->L_AKCJA->text().isEmpty());

    // The next press shows the instruction again, sets the line up and reads the first code.
    ASSERT_TRUE(step());  // set up again, and read
    EXPECT_EQ(listed().size(), 1u);
    // The join panel stays usable between steps only: during a step its label does nothing.
    screen->B_CZYTAJ->click();
    ASSERT_FALSE(screen->CB_SZCZEGOLY->isEnabled());
    test::click(*screen->Label2);
    EXPECT_EQ(screen->CB_SZCZEGOLY->text(), "");
    ASSERT_TRUE(waitUntil([&] { return screen->B_CZYTAJ->isEnabled(); }));
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(SlowCodesScreenTest, LeavingDuringAReadingStopsItWithItsMessageAndCloses) {
    open(SlowCodesMode::Reading);
    bool waitShown = false;
    // The handler records each request itself so lastText keeps working while the override is in
    // place. It also notes whether Label8 is visible when the stop message comes.
    const MessageHandlerOverride watch([&](const MessageRequest& request) {
        program->messages.requests.push_back(request);
        if (request.text.startsWith(QStringLiteral("Odczyt kodów wolnych")))
            waitShown = !screen->Label8->isHidden();
        return QMessageBox::Ok;
    });
    // Pressed while the interface counts: the code is not complete yet.
    QObject::connect(&program->context().dispatcher(), &EventDispatcher::eventHandled, screen,
                     [&](uint16_t code) {
                         if (code == EvSlowWaiting) screen->B_KONIEC->click();
                     });
    screen->B_CZYTAJ->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->isVisible(); }));
    EXPECT_EQ(lastText(), "Odczyt kodów wolnych został przerwany!");
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_TRUE(waitShown) << "\"Proszę czekać na zamknięcie ... \" while waiting";
    // After the stop, the visible flag is off, no code-end event came, EvSlowStopped was the last
    // event, and the choice screen is shown again.
    EXPECT_FALSE(screen->visibleFlag());
    EXPECT_EQ(count(EvSlowCodeEnd), 0u);
    EXPECT_EQ(events.back(), EvSlowStopped);
    EXPECT_TRUE(choice->isVisible());
}

TEST_F(SlowCodesScreenTest, AnInterfaceThatFallsSilentMidReadingLeavesTheScreenUsable) {
    // The line set-up answers nothing; the reading's third report is its last.
    open(SlowCodesMode::Reading,
         vehicleWithBlinkUnit({{"faultCodes", {2312}}}, {{"silentAfterReports", 3}}));
    // Both times are read from the simulated clock. lastReport is when the last
    // EvSlowReadingNumber was handled, and usable is when a message came while the controls were
    // enabled.
    ProtocolDuration lastReport{};
    QObject::connect(&program->context().dispatcher(), &EventDispatcher::eventHandled, screen,
                     [&](uint16_t code) {
                         if (code == EvSlowReadingNumber) lastReport = clock::now();
                     });
    ProtocolDuration usable{};
    const MessageHandlerOverride watch([&](const MessageRequest& request) {
        program->messages.requests.push_back(request);
        if (controlsEnabled()) usable = clock::now();
        return QMessageBox::Ok;
    });
    ASSERT_TRUE(step());
    EXPECT_EQ(lastText(), "Brak odpowiedzi interfejsu!");
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_EQ(lastMessage().caption.toStdString(), "Harmodyne");
    ASSERT_GT(lastReport.count(), 0);
    ASSERT_GT(usable.count(), 0) << "usable when the message shows";
    // The no-interface message must come within 11 s of protocol time after the last report, with
    // the controls already enabled.
    EXPECT_LE(usable - lastReport, std::chrono::seconds(11));
    EXPECT_EQ(screen->B_CZYTAJ->text().toStdString(), "Czytaj kody");
    EXPECT_EQ(digits(), "____");

    // Leaving now adds no message, unlike leaving during a reading.
    const size_t shown = program->messages.requests.size();
    screen->B_KONIEC->click();
    EXPECT_FALSE(screen->isVisible()) << "closes at once";
    EXPECT_EQ(program->messages.requests.size(), shown);
}

TEST_F(SlowCodesScreenTest, BothScreensCloseOnlyThroughTheirBackButtons) {
    open(SlowCodesMode::Reading);
    // close() is refused on both screens. Each back button hides only its own screen and shows the
    // one below it.
    EXPECT_FALSE(screen->close());
    EXPECT_FALSE(choice->close());
    screen->B_KONIEC->click();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(choice->isVisible());
    choice->B_KONIEC->click();
    EXPECT_FALSE(choice->isVisible());
    EXPECT_TRUE(program->main().isVisible());
}

// "Zapisz", then "Drukuj z pliku" of the options.
TEST_F(SlowCodesScreenTest, SavedListPrintsAgainWithTheSameLines) {
    open(SlowCodesMode::Reading);
    // The print button is enabled exactly when printing is available.
    EXPECT_EQ(screen->B_DRUKUJ->isEnabled(), globalSettings.printingAvailable == 1);
    // Two steps read the first two demo codes.
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    // Saves through B_ZAPISZ to wolne.dts, fills the brand in the print configuration dialog, and
    // prints the file again. Only the preview dialog opens.
    const std::vector<PrintDialogKind> dialogs = test::saveAndPrintAgain(
        *program, *screen->B_ZAPISZ, "wolne.dts",
        [](TForm_KonfigWydruk2& dialog) { dialog.Edit_Marka->setText(QStringLiteral("Audi 80")); });
    EXPECT_EQ(dialogs, std::vector{PrintDialogKind::Preview});
    const auto& printout = program->screen<TForm_Wydruk>(ScreenRole::Printout);
    // The printed count line keeps a blank after its number.
    EXPECT_EQ(lines(printout.MKody),
              (std::vector<std::string>{"Liczba kodów błędów: 2 ",  // a value: the blank after it
                                        "2312 Czujnik temperatury płynu chłodzącego",
                                        "2142 Czujnik spalania stukowego 1: brak sygnału"}));
}

}  // namespace
}  // namespace hd
