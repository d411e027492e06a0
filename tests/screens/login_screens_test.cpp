// The login screens against the demo vehicle, opened from the function menu:
// a typed login that the unit accepts or refuses on a KW1281 unit and on a
// CAN unit, the empty field and the range; the 7-digit code dialog with its
// checks in order, and the login it derives accepted by the simulated units.

#include <gtest/gtest.h>

#include <QDate>
#include <nlohmann/json.hpp>

#include "data/login_code.h"
#include "screen_program.h"
#include "screens/login_code_dialog.h"
#include "screens/login_screen.h"

namespace hd {
namespace {

using nlohmann::json;
using test::ProgramSetup;
using test::ScreenProgram;
using test::type;
using test::waitUntil;
using namespace std::chrono;

// The 7-digit code the tests give the units, on a fixed day.
constexpr uint32_t kCode = 1234567;
// The 7-digit login's inputs; sevenDigitLoginNumber is later called with these same constants to
// get the login the units must receive.
constexpr uint32_t kWorkshopCode = 2318;
constexpr uint32_t kImporter = 444;
// Merged into a unit's profile as "sevenDigitLogin", so that the simulated unit accepts the login
// derived from these values on the fixed day.
const json kSevenDigitLogin = {{"code", kCode},
                               {"workshopCode", kWorkshopCode},
                               {"importer", kImporter},
                               {"date", "2025-06-17"}};

// The expected message texts of each protocol. KW1281 and KWP2000 units word them differently, and
// a refusal is Information on KW1281 but Critical on KWP2000; an acceptance is Information on
// both.
struct Verdicts {
    const char* accepted;
    const char* refused;
    QMessageBox::Icon refusedIcon;
};
const Verdicts kKw1281Verdicts{"Sterownik przyjął przesłaną wartość Login!",
                               "Sterownik nie przyjął przesłanej wartość Login!",
                               QMessageBox::Information};
const Verdicts kKwp2000Verdicts{"Sterownik przyjął przesłaną wartość login!",
                                "Sterownik nie przyjął przesłanej wartości login!",
                                QMessageBox::Critical};

class LoginScreensTest : public ::testing::Test {
protected:
    // Builds a fresh program whose demo profile for `address` is altered by `changes`, then
    // connects to that unit. Both login screens are fetched once per program.
    void connect(const char* address, const char* way, const json& changes = json::object()) {
        program = std::make_unique<ScreenProgram>(
            ProgramSetup{.connectionWay = way, .profile = test::demoProfileWith(address, changes)});
        ASSERT_TRUE(program->started);
        ASSERT_TRUE(program->connectTo(address));
        login = &program->screen<TForm_Logowanie>(ScreenRole::Login);
        dialog = &program->screen<TForm_Logowanie7>(ScreenRole::LoginSevenDigits);
    }
    // "16 - Logowanie" opens the login; `body` runs while it is shown.
    void whileLoginOpen(const std::function<void()>& body) {
        program->whileOpen(*program->menu().B_ZAAWANS5, *login, body);
    }
    const std::vector<MessageRequest>& messages() const { return program->messages.requests; }
    // The login number of the last login request that reached the unit: a
    // KW1281 block 2B leads with it, a KWP2000 message 3B 9A ends with it.
    int sentLogin(const char* address) const {
        // The address is hex text: "25" becomes unit 0x25 (37), and "09" becomes unit 9.
        const auto unit = static_cast<uint8_t>(std::stoi(address, nullptr, 16));
        // Bytes 1 and 2 of the 2B block, high byte first. For example, 12233 is 0x2FC9, sent as
        // 0x2F then 0xC9.
        if (const auto block = program->lastReceived(unit, 0x2B); block.size() >= 3)
            return block[1] << 8 | block[2];
        const auto message = program->lastReceived(unit, 0x3B);
        // The last two bytes of the 3B message, high byte first: 31857 is 0x7C71. The result is -1
        // when neither request has reached the unit, which no login number can equal.
        return message.size() >= 4 ? message[message.size() - 2] << 8 | message.back() : -1;
    }
    // The next message, once it has come.
    ::testing::AssertionResult nextMessageIs(const char* text, QMessageBox::Icon icon) {
        // seen_ is the index of the next message not yet checked. Each call waits for it, checks
        // it and moves on, so the messages are matched in order and each only once. The caption
        // must also be "Harmodyne".
        const size_t expected = seen_ + 1;
        if (!waitUntil([&] { return messages().size() >= expected; }))
            return ::testing::AssertionFailure() << "no message after " << seen_;
        const MessageRequest& message = messages()[seen_++];
        if (message.text.toStdString() != text || message.icon != icon ||
            message.caption.toStdString() != "Harmodyne")
            return ::testing::AssertionFailure()
                   << message.caption.toStdString() << ": " << message.text.toStdString();
        return ::testing::AssertionSuccess();
    }
    // True when the session's current request is one of the two login requests, that is, when a
    // login went out to the unit.
    bool loginWritten() const {
        const uint16_t request = program->context().session().request;
        return request == Kw1281Login || request == Kwp2000Login;
    }
    // Fills the dialog and presses "Ok".
    void submit(const char* workshop, const char* importer, const char* code,
                year_month_day date) const {
        dialog->E_WSC->setText(QString::fromLatin1(workshop));
        dialog->E_IMP->setText(QString::fromLatin1(importer));
        dialog->E_7SKC->setText(QString::fromLatin1(code));
        dialog->CB_DAY->setCurrentText(QString::number(static_cast<unsigned>(date.day())));
        dialog->CB_MONTH->setCurrentText(QString::number(static_cast<unsigned>(date.month())));
        dialog->CB_YEAR->setCurrentText(QString::number(static_cast<int>(date.year())));
        dialog->B_OK->click();
    }
    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, since its ASSERT only leaves the helper.
    void openDialog() const {
        login->B_UZYJKODU->click();
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    }
    void TearDown() override {
        if (program && program->menu().isVisible()) program->leaveMenu();
    }

    std::unique_ptr<ScreenProgram> program;
    TForm_Logowanie* login = nullptr;
    TForm_Logowanie7* dialog = nullptr;
    // Reset for each new program, because the message list starts empty again.
    size_t seen_ = 0;
};

TEST_F(LoginScreensTest, TypedLoginOnKw1281AndCanUnits) {
    struct Case {
        const char* address;
        const char* way;
        const char* accepted;
        const Verdicts& verdicts;
    };
    // One KW1281 unit over K-line and one KWP2000 unit over CAN, each with the login its profile
    // accepts.
    for (const Case& c : {Case{"01", "Tylko KWP", "12233", kKw1281Verdicts},
                          Case{"09", "Tylko CAN", "31857", kKwp2000Verdicts}}) {
        SCOPED_TRACE(c.address);
        seen_ = 0;
        ASSERT_NO_FATAL_FAILURE(connect(c.address, c.way));
        whileLoginOpen([&] {
            EXPECT_EQ(login->E_LOGIN->text().toStdString(), "");
            login->B_LOGUJ->click();
            // An empty field is refused on the screen itself; the loginWritten check below shows
            // nothing was sent to the unit.
            EXPECT_TRUE(nextMessageIs("Należy uzupełnić wymagane pole!", QMessageBox::Information));
            EXPECT_FALSE(loginWritten());
            // The field caps a typed number at 65535: typing 70000 leaves 65535, the largest
            // 16-bit value.
            type(*login->E_LOGIN, QStringLiteral("70000"));
            EXPECT_EQ(login->E_LOGIN->text().toStdString(), "65535");

            type(*login->E_LOGIN, QStringLiteral("1"));
            login->B_LOGUJ->click();
            EXPECT_TRUE(nextMessageIs(c.verdicts.refused, c.verdicts.refusedIcon));
            type(*login->E_LOGIN, QString::fromLatin1(c.accepted));
            login->B_LOGUJ->click();
            EXPECT_TRUE(nextMessageIs(c.verdicts.accepted, QMessageBox::Information));
            // The accepted number is the one that reached the unit, whichever request form it
            // took.
            EXPECT_EQ(sentLogin(c.address), std::stoi(c.accepted));
        });
        EXPECT_FALSE(login->isVisible());
        EXPECT_FALSE(login->visibleFlag());
        // Exactly three messages: the empty field, the refusal and the acceptance.
        EXPECT_EQ(messages().size(), 3u);
        // Leaves the menu and drops this program before the next case builds its own; TearDown
        // only sees the program of the last case.
        program->leaveMenu();
        program.reset();
    }
}

// The checks stop at the first that fails, in the order of the fields below;
// nothing is sent until all pass, and "Anuluj" sends nothing.
TEST_F(LoginScreensTest, SevenDigitDialogChecksItsFieldsInOrder) {
    ASSERT_NO_FATAL_FAILURE(connect("25", "Tylko KWP", {{"sevenDigitLogin", kSevenDigitLogin}}));
    whileLoginOpen([&] {
        ASSERT_NO_FATAL_FAILURE(openDialog());
        const QDate today = QDate::currentDate();
        // The dialog opens on today's day and month. The year list runs from 2001 to the current
        // year, so it holds current year minus 2000 items (30 items in 2030). The code field
        // starts at "0".
        EXPECT_EQ(dialog->CB_DAY->currentText().toInt(), today.day());
        EXPECT_EQ(dialog->CB_MONTH->currentText().toInt(), today.month());
        EXPECT_EQ(dialog->CB_YEAR->itemText(0).toStdString(), "2001");
        EXPECT_EQ(dialog->CB_YEAR->currentText().toInt(), today.year());
        EXPECT_EQ(dialog->CB_YEAR->count(), today.year() - 2000);
        EXPECT_EQ(dialog->E_7SKC->text().toStdString(), "0");
        // "Anuluj" hides the dialog without sending anything.
        dialog->B_ANULUJ->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(loginWritten());

        ASSERT_NO_FATAL_FAILURE(openDialog());
        struct Case {
            const char* workshop;
            const char* importer;
            const char* code;
            year_month_day date;
            const char* message;
        };
        // Each case fills all earlier fields validly, so each message proves that the checks
        // before it passed. WSC 0 and 100000, importer 1000 and code 5000001 are out of range. A
        // nonexistent date with every field valid gives "Nieprawidłowe dane!".
        const Case cases[] = {
            {"", "", "", 2025y / June / 17, "Brak WSC!"},
            {"0", "", "", 2025y / June / 17, "Nieprawidłowa wartość WSC!"},
            {"100000", "444", "1234567", 2025y / June / 17, "Nieprawidłowa wartość WSC!"},
            {"2318", "", "", 2025y / June / 17, "Brak numeru importera!"},
            {"2318", "1000", "1234567", 2025y / June / 17,
             "Nieprawidłowa wartość numeru importera!"},
            {"2318", "444", "", 2025y / June / 17, "Brak numeru 7 cyfrowego kodu login!"},
            {"2318", "444", "5000001", 2025y / June / 17, "Nieprawidłowy 7 cyfrowy kod login!"},
            {"2318", "444", "1234567", 2025y / February / 31, "Nieprawidłowe dane!"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            // Cleared so each case's single message sits at index 0.
            program->messages.requests.clear();
            submit(c.workshop, c.importer, c.code, c.date);
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0].text.toStdString(), c.message);
            // Only the missing WSC uses the caption "Uzupełnij" with no icon; every other check
            // failure is a critical "Harmodyne" message.
            const bool missingWorkshopCode = std::string_view(c.workshop).empty();
            EXPECT_EQ(messages()[0].caption.toStdString(),
                      missingWorkshopCode ? "Uzupełnij" : "Harmodyne");
            EXPECT_EQ(messages()[0].icon,
                      missingWorkshopCode ? QMessageBox::NoIcon : QMessageBox::Critical);
            // A failed check keeps the dialog open and sends no login.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(loginWritten());
        }
    });
}

// The derived login reaches the unit: the immobiliser (KW1281) and the
// gateway (CAN) accept it for the day their code counts on, and refuse the
// login of another day.
TEST_F(LoginScreensTest, SevenDigitLoginIsAcceptedByTheSimulatedUnits) {
    struct Case {
        const char* address;
        const char* way;
        const Verdicts& verdicts;
    };
    // The immobiliser at 0x25 over K-line and the gateway at 0x09 over CAN both take the 7-digit
    // login.
    for (const Case& c :
         {Case{"25", "Tylko KWP", kKw1281Verdicts}, Case{"09", "Tylko CAN", kKwp2000Verdicts}}) {
        SCOPED_TRACE(c.address);
        seen_ = 0;
        ASSERT_NO_FATAL_FAILURE(connect(c.address, c.way, {{"sevenDigitLogin", kSevenDigitLogin}}));
        whileLoginOpen([&] {
            ASSERT_NO_FATAL_FAILURE(openDialog());
            // The day after the one the profile's code counts on. The dialog closes, the derived
            // login goes out, and the unit refuses it.
            submit("2318", "444", "1234567", 2025y / June / 18);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(nextMessageIs(c.verdicts.refused, c.verdicts.refusedIcon));

            ASSERT_NO_FATAL_FAILURE(openDialog());
            submit("2318", "444", "1234567", 2025y / June / 17);
            EXPECT_TRUE(nextMessageIs(c.verdicts.accepted, QMessageBox::Information));
            // The login that reached the unit is the one derived from the same code, WSC, importer
            // and day.
            EXPECT_EQ(sentLogin(c.address),
                      sevenDigitLoginNumber(kCode, kWorkshopCode, kImporter, 2025y / June / 17));
        });
        // Ends this case's program so the next case starts from a fresh connection.
        program->leaveMenu();
        program.reset();
    }
}

}  // namespace
}  // namespace hd
