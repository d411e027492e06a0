// The readiness screen against the demo vehicle's engine units, opened from
// the function menu: the code and the eight rows, coloured by their bits on
// K-line and CAN units alike, and a unit that refuses block 100.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "screen_program.h"
#include "screens/readiness_screen.h"

namespace hd {
namespace {

using nlohmann::json;
using test::ProgramSetup;
using test::ScreenProgram;
using test::waitUntil;

// Exact colours, compared with the result label's WindowText colour, not an approximation.
const QColor kRed(220, 0, 0);
const QColor kGreen(0, 128, 0);

// The engine unit's groups with block 100 giving `status`, or without block 100.
json groupsWith(const char* list, const std::string& address, std::optional<int> status) {
    // The profile is parsed again on every call, so each call changes only its own copy.
    const json profile = json::parse(test::demoProfileText());
    json groups = json::array();
    // Copies every group of the unit except 100. A replacement 100 is added only when a status is
    // given, so std::nullopt leaves the unit without block 100, which the tests treat as a
    // refusal.
    for (const json& group : test::profileUnit(profile, list, address).at("groups"))
        if (group.at("group") != 100) groups.push_back(group);
    if (status)
        groups.push_back(
            {{"group", 100}, {"values", {{{"type", 16}, {"a", 255}, {"b", *status}}}}});
    return groups;
}

struct Unit {
    const char* address;
    const char* way;
    const char* list;
};
// The same engine function over K-line (KW1281, address 01) and CAN (KWP2000, address 11), so that
// both paths are checked with the same bits.
const Unit kKLineEngine{"01", "Tylko KWP", "kw1281Units"};
const Unit kCanEngine{"11", "Tylko CAN", "kwp2000Units"};

class ReadinessTest : public ::testing::Test {
protected:
    // Connects to `unit` with block 100 giving `status` (none: refused) and
    // opens the readiness screen, running `body` while it is shown.
    void open(const Unit& unit, std::optional<int> status, const std::function<void()>& body) {
        // The profile keeps the unit's other groups, so only block 100 differs between cases.
        const json groups = groupsWith(unit.list, unit.address, status);
        program = std::make_unique<ScreenProgram>(
            ProgramSetup{.connectionWay = unit.way,
                         .profile = test::demoProfileWith(unit.address, {{"groups", groups}})});
        // These ASSERTs return from open only, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(program->started);
        ASSERT_TRUE(program->connectTo(unit.address));
        screen = &program->screen<TForm_KodGotowosci>(ScreenRole::Readiness);
        // B_PODST6 opens the readiness screen; `body` runs while it is shown.
        program->whileOpen(*program->menu().B_PODST6, *screen, body);
    }
    void TearDown() override {
        // Leaves the menu when a failed assertion stopped a test before its own leaveMenu.
        if (program && program->menu().isVisible()) program->leaveMenu();
    }

    std::unique_ptr<ScreenProgram> program;
    TForm_KodGotowosci* screen = nullptr;
};

TEST_F(ReadinessTest, CodeAndEightRowsColouredByTheirBits) {
    struct Case {
        Unit unit;
        int status;
        const char* code;
        const char* failed;  // the wording of a failed test
    };
    // The code is the status byte in binary with its highest bit first. For example, 0x81 gives
    // "10000001" and 0x26 gives "00100110".
    const Case cases[] = {
        {kKLineEngine, 0x81, "10000001", "Usterka"},
        {kKLineEngine, 0xFF, "11111111", "Usterka"},
        {kCanEngine, 0x26, "00100110", "Usterka lub test przerwany"},
    };
    // The names begin with a space, as the screen shows them.
    const char* const names[] = {" Katalizator",
                                 " Ogrzewanie katalizatora",
                                 " Odpowietrzenie zbiornika paliwa",
                                 " Układ napowietrzania spalin",
                                 " Klimatyzacja",
                                 " Sondy lambda",
                                 " Ogrzewanie sond lambda",
                                 " Recyrkulacja spalin"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_NO_FATAL_FAILURE(open(c.unit, c.status, [&] {
            EXPECT_EQ(program->menu().L_PODSTAWOWE->text().toStdString(), "KODY GOTOWOŚCI");
            // The code label stays empty until block 100 has been read, so this wait marks the end
            // of the reading.
            ASSERT_TRUE(waitUntil([&] { return !screen->Label_Kod->text().isEmpty(); }));
            EXPECT_EQ(screen->Label_Kod->text().toStdString(),
                      std::string("Kod gotowości: ") + c.code);
            for (size_t row = 0; row < 8; ++row) {
                SCOPED_TRACE(row + 1);
                // Row n takes the nth character of the code, starting from the highest bit. With
                // 0x26, rows 3, 6 and 7 (counting from 1) read '1' and are expected red with the
                // failed wording, and every other row green with "Sprawny".
                const bool failed = c.code[row] == '1';
                EXPECT_EQ(screen->P_NAME[row]->text().toStdString(), names[row]);
                EXPECT_EQ(screen->P_RESULT[row]->text().toStdString(),
                          failed ? c.failed : "Sprawny");
                EXPECT_EQ(screen->P_RESULT[row]->palette().color(QPalette::WindowText),
                          failed ? kRed : kGreen);
            }
        }));
        EXPECT_FALSE(screen->isVisible());
        EXPECT_FALSE(screen->visibleFlag());
        EXPECT_TRUE(program->messages.requests.empty());
        // Closing the screen restores the menu's heading.
        EXPECT_EQ(program->menu().L_PODSTAWOWE->text().toStdString(), "FUNKCJE PODSTAWOWE");
        program->leaveMenu();
        program.reset();
    }
}

TEST_F(ReadinessTest, RefusedBlock100ShowsTheMessageAndTheScreenClosesByItself) {
    for (const Unit& unit : {kKLineEngine, kCanEngine}) {
        SCOPED_TRACE(unit.address);
        ASSERT_NO_FATAL_FAILURE(open(unit, std::nullopt, [&] {
            // Nothing is clicked here: the screen is expected to close without being asked once
            // block 100 has been refused.
            ASSERT_TRUE(waitUntil([&] { return !screen->isVisible(); }));
        }));
        ASSERT_EQ(program->messages.requests.size(), 1u);
        const MessageRequest& message = program->messages.requests[0];
        EXPECT_EQ(message.text.toStdString(), "Kod gotowości nie jest dostępny!");
        EXPECT_EQ(message.icon, QMessageBox::Information);
        EXPECT_EQ(message.caption.toStdString(), "Harmodyne");
        EXPECT_FALSE(screen->visibleFlag());
        // The code label stays empty because no code was read.
        EXPECT_TRUE(screen->Label_Kod->text().isEmpty());
        EXPECT_TRUE(program->menu().isVisible());
        program->leaveMenu();
        program.reset();
    }
}

}  // namespace
}  // namespace hd
