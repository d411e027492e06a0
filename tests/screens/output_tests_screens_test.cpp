// The output test screens against the demo vehicle, opened from the function
// menu: the KW1281 engine stepping through its elements and the ways its
// sequence ends; the sequential test of a KWP2000 unit with the values of each
// element; the selective test of the comfort unit from its ".sel" file; and
// the refusals that close the screens.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "screen_program.h"
#include "screens/output_tests_kwp2000_screen.h"
#include "screens/output_tests_screen.h"

namespace hd {
namespace {

using nlohmann::json;
using test::waitUntil;

// Returns the display name the KW1281 or KWP2000 screen would show for an element, looked up in
// the read-only folder, so that the expected names follow the element list rather than being
// written out in each test.
std::string elementName(uint32_t element, OutputTestScreen screen) {
    return testedElementName(element, screen, false, fileLocations().readOnlyFolder());
}

std::string text(const QLabel* label) {
    return label->text().toStdString();
}

// Parses the demo profile once, on the first call, and keeps it in a static, so every returned
// reference stays valid for the rest of the run.
const json& demoUnitOf(const char* list, const std::string& address) {
    static const json profile = json::parse(test::demoProfileText());
    return test::profileUnit(profile, list, address);
}

using OutputTestsTest = test::ConnectedUnitTest;

class Kw1281OutputTestsTest : public OutputTestsTest {
protected:
    // Connects to the engine at address 01 with `changes` merged into that unit of the demo
    // profile. A fatal failure while connecting returns before the screen lookup, because
    // `program` may not be usable then.
    void connect(const json& changes) {
        OutputTestsTest::connect("01", "Tylko KWP", test::demoProfileWith("01", changes));
        if (HasFatalFailure()) return;
        screen = &program->screen<TForm_TestElementow>(ScreenRole::OutputTests);
    }
    // Empty unless the list holds exactly one line: the screen is expected to replace its single
    // line on every step, so two lines also count as nothing shown.
    std::string shown() const {
        return screen->L_TESTY->count() == 1 ? screen->L_TESTY->item(0)->text().toStdString() : "";
    }
    // Presses the test button and waits for the next element's name.
    bool step(const std::string& expected) const {
        screen->B_TEST->click();
        // Gives false if the name never appears within the wait, letting callers wrap each step in
        // ASSERT_TRUE.
        return waitUntil([&] { return shown() == expected; });
    }

    TForm_TestElementow* screen = nullptr;
};

TEST_F(Kw1281OutputTestsTest, StepsThroughTheElementsByNameAndEndsWithKoniec) {
    // The demo engine's own list, which gives the expected names in the order the unit sends them.
    const std::vector<uint16_t> elements = demoUnitOf("kw1281Units", "01").at("outputTests");
    std::vector<uint16_t> endingWithKoniec = elements;
    // Appending 1195 to the element list makes the final step expect "Koniec", the entry that
    // disables the button.
    endingWithKoniec.push_back(1195);
    ASSERT_NO_FATAL_FAILURE(connect({{"outputTests", endingWithKoniec}}));
    program->whileOpen(*program->menu().B_ZAAWANS1, *screen, [&] {
        EXPECT_EQ(program->menu().L_PODSTAWOWE->text().toStdString(), "TESTY ELEMENTÓW");
        EXPECT_EQ(screen->B_TEST->text().toStdString(), "Aktywuj test");
        EXPECT_EQ(screen->L_TESTY->count(), 0);
        // The first element is checked by its literal name; the rest are checked through
        // elementName, starting at index 1.
        ASSERT_TRUE(step("Zawór odpowietrzania zbiornika z węglem aktywnym (N80)"));
        EXPECT_EQ(screen->B_TEST->text().toStdString(), "Kolejny test");
        for (size_t i = 1; i < elements.size(); ++i)
            ASSERT_TRUE(step(elementName(elements[i], OutputTestScreen::Kw1281))) << i;
        ASSERT_TRUE(step("Koniec"));
        EXPECT_FALSE(screen->B_TEST->isEnabled());
    });
    // After whileOpen returns, the strip is hidden and its own visible flag is cleared as well, so
    // both are checked.
    EXPECT_FALSE(screen->isVisible());
    EXPECT_FALSE(screen->visibleFlag());
    EXPECT_TRUE(messages().empty());
    // The session goes on: the menu's light keeps blinking.
    const QColor before = program->menu().SC_STATUS->endColour();
    EXPECT_TRUE(waitUntil([&] { return program->menu().SC_STATUS->endColour() != before; }));
}

// What the unit answers after its last element: the tests are over (the
// screen closes), an error (the screen closes), or the end of the tests and of
// the communication (every screen closes).
TEST_F(Kw1281OutputTestsTest, TheEndsOfTheSequenceShowTheirMessages) {
    // One case for each answer the demo unit can give after the last element, chosen through
    // "outputTestsEnd".
    struct Case {
        const char* end;
        const char* message;
        bool menuStays;
    };
    const Case cases[] = {
        {"acknowledge", "Test elementów został zakończony!", true},
        {"refusal", "Wystąpił błąd podczas testu elementów!", true},
        {"endCommunication", "Test elementów oraz komunikacja ze sterownikiem zostały zakończone!",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        // Each case runs on a fresh program, since the previous one was reset at the end of the
        // loop body, and uses a single element, so the second press reaches the end at once.
        ASSERT_NO_FATAL_FAILURE(connect({{"outputTests", {1247}}, {"outputTestsEnd", c.end}}));
        program->whileOpen(*program->menu().B_ZAAWANS1, *screen, [&] {
            ASSERT_TRUE(step(elementName(1247, OutputTestScreen::Kw1281)));
            // This second press asks past the last element, and the unit's configured ending then
            // closes the strip.
            screen->B_TEST->click();
            ASSERT_TRUE(waitUntil([&] { return !screen->isVisible(); }));
        });
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text.toStdString(), c.message);
        EXPECT_EQ(messages()[0].icon, QMessageBox::Information);
        EXPECT_EQ(messages()[0].caption.toStdString(), "Harmodyne");
        EXPECT_EQ(program->menu().isVisible(), c.menuStays);
        // The menu is left only when it is still shown; in the endCommunication case it has
        // already closed with every other screen.
        if (c.menuStays) program->leaveMenu();
        // The program is dropped before the next case connects again.
        program.reset();
    }
}

class Kwp2000OutputTestsTest : public OutputTestsTest {
protected:
    // `unit` is a hex address string: "02" gives 2 and "46" gives 0x46 (70). The parsed value is
    // used to filter the requests the simulated unit received.
    void connect(const char* unit, const char* way, std::string profile) {
        OutputTestsTest::connect(unit, way, std::move(profile));
        if (HasFatalFailure()) return;
        address = static_cast<uint8_t>(std::stoi(unit, nullptr, 16));
        screen = &program->screen<TForm_TestyElementow2>(ScreenRole::OutputTestsKwp2000);
    }
    std::string element() const { return screen->CB_TESTY->currentText().toStdString(); }
    std::string caption() const { return screen->B_TEST->text().toStdString(); }
    // The starts of an output test (31 B8 01 ..) that reached the unit.
    std::vector<std::vector<uint8_t>> startsReceived() const {
        // A match needs at least four bytes, so a bare header with no element is not counted as a
        // start.
        std::vector<std::vector<uint8_t>> starts;
        for (const auto& message : program->received(address))
            if (message.size() >= 4 && message[0] == 0x31 && message[1] == 0xB8 &&
                message[2] == 0x01)
                starts.push_back(message);
        return starts;
    }
    // True only when all four rows show `shown` in their value, unit and description labels alike.
    // "-" is the idle state and "" is an answer that carried no values.
    bool columnsAre(const char* shown) const {
        for (size_t i = 0; i < 4; ++i)
            if (text(screen->L_Wart[i]) != shown || text(screen->L_Jed[i]) != shown ||
                text(screen->L_Opis[i]) != shown)
                return false;
        return true;
    }

    TForm_TestyElementow2* screen = nullptr;
    uint8_t address = 0;
};

// Each element once, in the unit's order, with its values while it runs.
TEST_F(Kwp2000OutputTestsTest, SequentialTestWalksEveryElementOnceWithItsValues) {
    ASSERT_NO_FATAL_FAILURE(connect("02", "Tylko KWP", test::demoProfileText()));
    const json& elements = demoUnitOf("kwp2000Units", "02").at("outputTests");
    program->whileOpen(*program->menu().B_ZAAWANS1, *screen, [&] {
        // The gearbox unit at 02 runs the sequential variant; the selective one is checked further
        // down, on address 46.
        ASSERT_TRUE(screen->sequentialTest());
        // The screen is expected to copy the menu's identification of the unit.
        EXPECT_EQ(screen->P_IDENT->text(), program->menu().P_IDENT->text());
        EXPECT_EQ(text(screen->Label), "Testowany element");
        EXPECT_EQ(caption(), "Start");
        EXPECT_TRUE(columnsAre("-"));
        for (const json& expected : elements) {
            const std::string name = elementName(expected.at("element"), OutputTestScreen::Kwp2000);
            SCOPED_TRACE(name);
            // The first pass through the loop presses "Start"; later passes press "Następny",
            // which moves on from the previous element.
            screen->B_TEST->click();  // "Start", then "Następny"
            ASSERT_TRUE(waitUntil([&] { return element() == name; }));
            EXPECT_EQ(caption(), "Wykonaj");
            EXPECT_TRUE(columnsAre("-")) << "no values before the element runs";

            // "Wykonaj" runs the element. The caption is expected to switch at once, before any
            // answer, while the values arrive later.
            screen->B_TEST->click();
            EXPECT_EQ(caption(), "Następny");
            const json& values = expected.at("values");
            // Waits for the unit of the last column that carries a value. With two values, for
            // example, this is L_Jed[1]. Every demo element must carry at least one value here,
            // since the index is the count minus one.
            ASSERT_TRUE(waitUntil([&] { return text(screen->L_Jed[values.size() - 1]) != "-"; }));
            EXPECT_EQ(text(screen->L_Opis[0]), "Natężenie");
            EXPECT_EQ(text(screen->L_Jed[0]), "A");
            // A current such as "1,250" passes: whole digits, a comma and exactly three decimals.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+,[0-9]{3}$"))
                            .match(screen->L_Wart[0]->text())
                            .hasMatch())
                << text(screen->L_Wart[0]);
            // Columns past the element's value count must stay at "-".
            for (size_t i = values.size(); i < 4; ++i)
                EXPECT_EQ(text(screen->L_Wart[i]), "-") << "a column without a value";
            EXPECT_GT(screen->L_Wart[0]->font().pixelSize(), 0);
        }
        // After the loop the columns still hold the values of the last element, so its second
        // value can be checked here.
        EXPECT_EQ(text(screen->L_Wart[1]), "82,0") << "the last element's second value";
        EXPECT_EQ(text(screen->L_Jed[1]), "stopień C");
        screen->B_TEST->click();  // "Następny": no further element
        // Pressing past the final element shows "Koniec" and disables the button, as on the KW1281
        // screen.
        ASSERT_TRUE(waitUntil([&] { return element() == "Koniec"; }));
        EXPECT_FALSE(screen->B_TEST->isEnabled());
        EXPECT_TRUE(columnsAre("-"));
    });
    EXPECT_FALSE(screen->visibleFlag());
    EXPECT_TRUE(messages().empty());
}

// A second press before the session has answered the first is not taken:
// the element runs, and "Następny" then goes on to the next element.
TEST_F(Kwp2000OutputTestsTest, NextPressedRightAfterExecuteGoesOnToTheNextElement) {
    ASSERT_NO_FATAL_FAILURE(connect("02", "Tylko KWP", test::demoProfileText()));
    const json& elements = demoUnitOf("kwp2000Units", "02").at("outputTests");
    // At least two elements are needed, so that a skipped element would show "Koniec" rather than
    // a valid name.
    ASSERT_GE(elements.size(), 2u);
    program->whileOpen(*program->menu().B_ZAAWANS1, *screen, [&] {
        screen->B_TEST->click();
        const std::string first = elementName(elements[0].at("element"), OutputTestScreen::Kwp2000);
        ASSERT_TRUE(waitUntil([&] { return element() == first; }));
        // This click is queued and fires when the event loop next runs, which is just after
        // "Wykonaj" and before the session has answered. The test expects this press to be
        // ignored.
        QTimer::singleShot(0, [&] { screen->B_TEST->click(); });  // "Następny", at once
        // If the queued press were taken, the explicit press below would move on by two elements
        // instead of one.
        screen->B_TEST->click();                                  // "Wykonaj"
        EXPECT_EQ(caption(), "Następny");
        EXPECT_TRUE(screen->B_TEST->isEnabled());
        screen->B_TEST->click();
        const std::string second =
            elementName(elements[1].at("element"), OutputTestScreen::Kwp2000);
        // The wait also accepts "Koniec", so that a skipped element fails at the next check with a
        // clear value and not with a timeout.
        EXPECT_TRUE(waitUntil([&] { return element() == second || element() == "Koniec"; }));
        EXPECT_EQ(element(), second);
        EXPECT_TRUE(screen->B_TEST->isEnabled());
    });
    EXPECT_TRUE(messages().empty());
}

// An element whose running reading is too short to carry values: the columns
// empty, showing that the unit answered, and the test goes on.
TEST_F(Kwp2000OutputTestsTest, ElementThatRunsWithoutValuesEmptiesTheColumns) {
    // Two elements with no "values" key; the test relies on the demo unit then giving a reading
    // too short to carry values.
    const json elements = json::parse(R"([{"element": 258}, {"element": 260}])");
    ASSERT_NO_FATAL_FAILURE(
        connect("02", "Tylko KWP", test::demoProfileWith("02", {{"outputTests", elements}})));
    program->whileOpen(*program->menu().B_ZAAWANS1, *screen, [&] {
        screen->B_TEST->click();
        ASSERT_TRUE(
            waitUntil([&] { return element() == elementName(258, OutputTestScreen::Kwp2000); }));
        screen->B_TEST->click();
        // An empty string, unlike "-", marks that the unit did answer.
        ASSERT_TRUE(waitUntil([&] { return columnsAre(""); }));
        EXPECT_EQ(caption(), "Następny");
        screen->B_TEST->click();
        EXPECT_TRUE(
            waitUntil([&] { return element() == elementName(260, OutputTestScreen::Kwp2000); }));
        // Moving to the next element resets the columns to "-".
        EXPECT_TRUE(columnsAre("-"));
        EXPECT_TRUE(screen->B_TEST->isEnabled());
    });
    EXPECT_TRUE(messages().empty());
}

// A refused start and a refused reading each show their message and close the screen.
TEST_F(Kwp2000OutputTestsTest, RefusalsShowTheirMessageAndCloseTheScreen) {
    struct Case {
        const char* refused;
        const char* message;
    };
    // The first request is the start of an output test, as filtered in startsReceived. The second
    // refused request gets the generic test error.
    const Case cases[] = {
        {"31 B8 01", "Testy wykonawcze elementów nie są dostępne w tym sterowniku"},
        {"31 BA 01", "Wystąpił błąd podczas testu elementów!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        // A refusal of the requests that begin with `c.refused`, injected into unit 03 of the demo
        // profile.
        const json refusal = json::array({{{"kind", "refused"}, {"request", c.refused}}});
        ASSERT_NO_FATAL_FAILURE(
            connect("03", "Tylko CAN", test::demoProfileWith("03", {{"inject", refusal}})));
        program->whileOpen(*program->menu().B_ZAAWANS1, *screen, [&] {
            // A single "Start" press is enough to reach either refused request, after which the
            // screen closes by itself.
            screen->B_TEST->click();
            ASSERT_TRUE(waitUntil([&] { return !screen->isVisible(); }));
        });
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text.toStdString(), c.message);
        EXPECT_EQ(messages()[0].icon, QMessageBox::Information);
        EXPECT_FALSE(screen->visibleFlag());
        EXPECT_TRUE(program->menu().isVisible());
        // The menu stays open after a refusal, so it is left before the program is reset for the
        // next case.
        program->leaveMenu();
        program.reset();
    }
}

TEST_F(Kwp2000OutputTestsTest, SelectiveTestRunsAndStopsTheElementChosenFromTheSelFile) {
    ASSERT_NO_FATAL_FAILURE(connect("46", "Tylko CAN", test::demoProfileText()));
    int valueEvents = 0;
    // The bool adds 1 for each handled EvOutputTestValues event and 0 for any other event, so this
    // counts value readings across the whole test.
    QObject::connect(&program->context().dispatcher(), &EventDispatcher::eventHandled,
                     [&](uint16_t code) { valueEvents += code == EvOutputTestValues; });
    program->whileOpen(*program->menu().B_ZAAWANS1, *screen, [&] {
        // Unit 46 gets the selective variant: a list from its ".sel" file instead of the unit's
        // own order.
        ASSERT_FALSE(screen->sequentialTest());
        EXPECT_EQ(text(screen->Label), "Wybierz element do testowania");
        EXPECT_EQ(caption(), "Wykonaj");
        EXPECT_FALSE(screen->B_TEST->isEnabled()) << "until an element is chosen";
        ASSERT_EQ(screen->CB_TESTY->count(), 10);
        EXPECT_EQ(screen->CB_TESTY->itemText(0).toStdString(), "1. Podnośnik szyby: test silnika");
        EXPECT_EQ(screen->CB_TESTY->itemText(1).toStdString(), "2. Centralny zamek: ryglowanie");
        // Nothing is chosen at first, which keeps the button disabled.
        EXPECT_EQ(screen->CB_TESTY->currentIndex(), -1);

        // Item 0 is listed as "3,17" in the file, which gives element 3 × 256 + 17 = 785. The
        // start request carries it as the two bytes 3 and 17.
        screen->CB_TESTY->setCurrentIndex(0);  // "3,17"
        EXPECT_EQ(screen->chosenElement(), 785u);
        ASSERT_TRUE(screen->B_TEST->isEnabled());
        screen->B_TEST->click();
        // In the selective test the button toggles between "Wykonaj" and "Zatrzymaj".
        EXPECT_EQ(caption(), "Zatrzymaj");
        ASSERT_TRUE(waitUntil([&] { return !startsReceived().empty(); }));
        // The last start received is checked, in case earlier requests matched the filter as well.
        EXPECT_EQ(startsReceived().back(), (std::vector<uint8_t>{0x31, 0xB8, 0x01, 0x07, 3, 17}));
        ASSERT_TRUE(waitUntil([&] { return text(screen->L_Jed[1]) == "V"; }));
        EXPECT_EQ(text(screen->L_Jed[0]), "A");
        EXPECT_EQ(text(screen->L_Opis[1]), "Napięcie");
        EXPECT_EQ(text(screen->L_Wart[2]), "-");
        const QColor light = screen->SC_STATUS->endColour();
        EXPECT_TRUE(waitUntil([&] { return screen->SC_STATUS->endColour() != light; }))
            << "the light blinks with the values";

        screen->B_TEST->click();
        EXPECT_EQ(caption(), "Wykonaj");
        EXPECT_EQ(screen->CB_TESTY->currentIndex(), -1) << "the choice is cleared";
        DiagSession& session = program->context().session();
        // Waits until the session has no request outstanding before counting readings.
        ASSERT_TRUE(waitUntil([&] { return session.request == Kwp2000Idle; }));
        // A reading already under way when the stop was pressed may still report, so it is given
        // time before the count is taken.
        test::runEventLoopFor(200);  // a reading under way when it stopped
        const int stoppedAt = valueEvents;
        test::runEventLoopFor(600);
        // After a further 600 ms with no new value events, the element is taken to have stopped.
        EXPECT_EQ(valueEvents, stoppedAt) << "the element no longer runs";

        // With the choice cleared there is nothing to start; the next
        // element chosen is the one started.
        EXPECT_FALSE(screen->B_TEST->isEnabled());
        EXPECT_FALSE(screen->chosenElement());
        screen->CB_TESTY->setCurrentIndex(1);
        ASSERT_TRUE(screen->chosenElement());
        // The second element is read back from the screen rather than hard-coded, and the expected
        // bytes are its high and low byte.
        const uint32_t second = *screen->chosenElement();
        screen->B_TEST->click();
        // The count of exactly two starts shows that the stop did not start anything itself.
        ASSERT_TRUE(waitUntil([&] { return startsReceived().size() == 2; }));
        EXPECT_EQ(startsReceived().back(),
                  (std::vector<uint8_t>{0x31, 0xB8, 0x01, 0x07, static_cast<uint8_t>(second >> 8),
                                        static_cast<uint8_t>(second)}));
        // Stops the second element before the screen is closed.
        screen->B_TEST->click();
    });
    EXPECT_TRUE(messages().empty());
}

TEST_F(Kwp2000OutputTestsTest, UnitWithoutSelFileOffersNothingToTest) {
    ASSERT_NO_FATAL_FAILURE(
        connect("46", "Tylko CAN", test::demoProfileWith("46", {{"partNumber", "1K0959433XY"}})));
    program->whileOpen(*program->menu().B_ZAAWANS1, *screen, [&] {
        EXPECT_EQ(screen->CB_TESTY->count(), 0);
        EXPECT_EQ(caption(), "Wykonaj");
        EXPECT_FALSE(screen->B_TEST->isEnabled());
    });
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace hd
