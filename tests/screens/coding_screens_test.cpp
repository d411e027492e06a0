// The coding screens against the demo vehicle, opened from the function menu:
// the fields kept within their ranges while typing, the checks before a
// coding goes out, the unit accepting a coding (the menu then shows it) and
// refusing one (the link stays).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "screen_program.h"
#include "screens/coding_kwp2000_screen.h"
#include "screens/coding_screen.h"

namespace hd {
namespace {

using nlohmann::json;
using test::type;
using test::waitUntil;

// Message texts are compared in full and word for word.
const char* const kAccepted = "Nowa wartość kodowania została przyjęta przez sterownik!";
const char* const kRefused = "Nowa wartość kodowania nie została przyjęta przez sterownik!";
const char* const kFieldsMissing = "Należy uzupełnić wszystkie wymagane pola!";

std::string text(const QLineEdit* entry) {
    return entry->text().toStdString();
}

// One row of a typing table: the field, what is typed into it, and what the field must show
// afterwards.
struct Typed {
    QLineEdit* entry;
    const char* typed;  // empty: the field is emptied
    const char* shown;
};

void expectShownAfterTyping(const std::vector<Typed>& cases) {
    for (const Typed& c : cases) {
        // If a check fails, the trace names the field and the text that was typed.
        SCOPED_TRACE(c.entry->objectName().toStdString() + " <- " + c.typed);
        type(*c.entry, QString::fromUtf8(c.typed));
        EXPECT_EQ(text(c.entry), c.shown);
    }
}

class CodingScreensTest : public test::ConnectedUnitTest {
protected:
    // Waits for the next message and checks its text and icon.
    void expectMessage(size_t count, const char* message, QMessageBox::Icon icon) const {
        ASSERT_TRUE(waitUntil([&] { return messages().size() >= count; })) << message;
        ASSERT_EQ(messages().size(), count);
        EXPECT_EQ(messages().back().text.toStdString(), message);
        EXPECT_EQ(messages().back().icon, icon);
        EXPECT_EQ(messages().back().caption.toStdString(), "Harmodyne");
    }
    // The coding as the function menu shows it, after the unit has been identified.
    std::string menuCoding() const { return program->menu().P_KODOWANIE->text().toStdString(); }
};

class Kw1281CodingTest : public CodingScreensTest {
protected:
    // Connects to unit 01 over the K-line only, using the demo profile with `changes` made to that
    // unit.
    void connect(const json& changes = json::object()) {
        CodingScreensTest::connect("01", "Tylko KWP", test::demoProfileWith("01", changes));
        // On a fatal failure `screen` is left null.
        if (HasFatalFailure()) return;
        screen = &program->screen<TForm_Kodowanie>(ScreenRole::CodingKw1281);
    }
    void whileOpen(const std::function<void()>& body) const {
        // The coding screen is opened through the menu's B_ZAAWANS3 button.
        program->whileOpen(*program->menu().B_ZAAWANS3, *screen, body);
    }
    // Types the coding and sends it.
    void sendCoding(const char* coding) const {
        type(*screen->E_KODOWANIE, QString::fromLatin1(coding));
        screen->B_KODOWANIE->click();
    }

    TForm_Kodowanie* screen = nullptr;
};

TEST_F(Kw1281CodingTest, FieldsStartFromTheUnitAndKeepWithinTheirRanges) {
    ASSERT_NO_FATAL_FAILURE(connect());
    whileOpen([&] {
        EXPECT_EQ(program->menu().L_PODSTAWOWE->text().toStdString(), "ZMIANA KODOWANIA");
        EXPECT_EQ(text(screen->E_KODOWANIE), "7500");
        EXPECT_EQ(text(screen->E_WSC), "2318");
        // Values are kept within their ranges. 40000 is clamped to 32767. Any non-digit, even
        // after digits as in "12x", makes the value 0, and so does an empty field. Leading zeros
        // are dropped. A 20-digit number is clamped to 65535, like 65535 itself.
        expectShownAfterTyping({
            {screen->E_KODOWANIE, "40000", "32767"},
            {screen->E_KODOWANIE, "a", "0"},
            {screen->E_KODOWANIE, "12x", "0"},
            {screen->E_KODOWANIE, "", "0"},
            {screen->E_KODOWANIE, "00123", "123"},
            {screen->E_WSC, "65535", "65535"},
            {screen->E_WSC, "99999999999999999999", "65535"},
            {screen->E_WSC, "", "0"},
        });
    });
    EXPECT_TRUE(messages().empty());
}

TEST_F(Kw1281CodingTest, AcceptedCodingIsShownByTheMenu) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // The menu pads the coding to five digits.
    ASSERT_EQ(menuCoding(), "07500");
    whileOpen([&] {
        type(*screen->E_WSC, QStringLiteral("1234"));
        sendCoding("7501");
        expectMessage(1, kAccepted, QMessageBox::Information);
        // The new coding shows up only after the unit has been identified again.
        EXPECT_TRUE(waitUntil([&] { return menuCoding() == "07501"; })) << menuCoding();
        EXPECT_EQ(program->menu().P_WSC->text().toStdString(), "01234");
    });
    // Shown again from the new identification.
    whileOpen([&] { EXPECT_EQ(text(screen->E_KODOWANIE), "7501"); });
}

// A unit that refuses a coding keeps its coding and the link: the next
// coding it accepts.
TEST_F(Kw1281CodingTest, RefusedCodingShowsTheRefusalAndTheLinkStays) {
    // The unit accepts only 7500 and 7502, so 7501 is refused.
    ASSERT_NO_FATAL_FAILURE(connect({{"acceptedCodings", {7500, 7502}}}));
    whileOpen([&] {
        sendCoding("7501");
        expectMessage(1, kRefused, QMessageBox::Critical);
        sendCoding("7502");
        expectMessage(2, kAccepted, QMessageBox::Information);
        EXPECT_TRUE(waitUntil([&] { return menuCoding() == "07502"; })) << menuCoding();
    });
    // The menu is still open after the coding screen closes, so the link was not dropped.
    EXPECT_TRUE(program->menu().isVisible());
}

TEST_F(Kw1281CodingTest, EmptyFieldIsNotSent) {
    ASSERT_NO_FATAL_FAILURE(connect());
    whileOpen([&] {
        // Typing an empty text shows 0. clear() leaves the field empty for the check that runs
        // before sending.
        screen->E_WSC->clear();
        screen->B_KODOWANIE->click();
        expectMessage(1, kFieldsMissing, QMessageBox::Information);
    });
    // Nothing was sent, so the menu still shows the old coding.
    EXPECT_EQ(menuCoding(), "07500");
}

class Kwp2000CodingTest : public CodingScreensTest {
protected:
    void connect(const char* address, std::string profile) {
        CodingScreensTest::connect(address, "Tylko CAN", std::move(profile));
        if (HasFatalFailure()) return;
        screen = &program->screen<TForm_Kodowanie2>(ScreenRole::CodingKwp2000);
    }
    void whileOpen(const std::function<void()>& body) const {
        program->whileOpen(*program->menu().B_ZAAWANS3, *screen, body);
    }
    // After an accepted coding, until the session has identified the unit again.
    bool identifiedAgain(const std::string& coding) const {
        return waitUntil([&] { return menuCoding() == coding; });
    }

    TForm_Kodowanie2* screen = nullptr;
};

TEST_F(Kwp2000CodingTest, ShortCodingIsSentAndShownAfterIdentification) {
    ASSERT_NO_FATAL_FAILURE(connect("03", test::demoProfileText()));
    // The menu pads the short coding to seven digits, while the screen shows it without padding.
    ASSERT_EQ(menuCoding(), "0018719");
    whileOpen([&] {
        EXPECT_EQ(screen->P_IDENT->text(), program->menu().P_IDENT->text());
        EXPECT_EQ(text(screen->E_KODOWANIE), "18719");
        EXPECT_EQ(text(screen->E_WSC), "002318");
        EXPECT_EQ(text(screen->E_IMPORTER), "444");
        EXPECT_EQ(text(screen->E_NRURZ), "20411");
        EXPECT_TRUE(screen->L_ZAKRES[0]->isVisible());
        EXPECT_EQ(screen->L_ZAKRES[0]->text().toStdString(), "zakres (0,8388607)");
        // The assistant's button is enabled only for a long coding.
        EXPECT_FALSE(screen->B_POMOCNIK->isEnabled());
        // Unlike the KW1281 screen, an emptied coding field stays empty here. The importer field
        // is clamped to 999 and the WSC field to 99999.
        expectShownAfterTyping({
            {screen->E_KODOWANIE, "9999999", "8388607"},
            {screen->E_KODOWANIE, "b", "0"},
            {screen->E_KODOWANIE, "", ""},
            {screen->E_IMPORTER, "1000", "999"},
            {screen->E_WSC, "123456", "99999"},
            {screen->E_NRURZ, "100000", "99999"},
        });
        type(*screen->E_KODOWANIE, QStringLiteral("12345"));
        type(*screen->E_IMPORTER, QStringLiteral("321"));
        screen->B_KODOWANIE->click();
        expectMessage(1, kAccepted, QMessageBox::Information);
        EXPECT_TRUE(identifiedAgain("0012345")) << menuCoding();
        EXPECT_EQ(program->menu().P_IMPORTER->text().toStdString(), "321");
        // The WSC clamped to 99999 is what was sent, and the menu shows it padded to six digits.
        EXPECT_EQ(program->menu().P_WSC->text().toStdString(), "099999");
    });
    whileOpen([&] { EXPECT_EQ(text(screen->E_KODOWANIE), "12345"); });
}

TEST_F(Kwp2000CodingTest, LongCodingTakesAnEvenNumberOfHexadecimalDigits) {
    // With a long coding, the menu shows "długie" in place of a number.
    ASSERT_NO_FATAL_FAILURE(connect("19", test::demoProfileWith("19", {{"longCoding", "0F 01"}})));
    ASSERT_EQ(menuCoding(), "długie");
    whileOpen([&] {
        EXPECT_EQ(text(screen->E_KODOWANIE), "0F01");
        EXPECT_FALSE(screen->L_ZAKRES[0]->isVisible());
        EXPECT_TRUE(screen->B_POMOCNIK->isEnabled());
        // Only hexadecimal digits are kept, in upper case: "a1g-b2 " → "A1B2". The three digits of
        // "ABC" are an odd count, so sending is refused.
        expectShownAfterTyping({
            {screen->E_KODOWANIE, "a1g-b2 ", "A1B2"},
            {screen->E_KODOWANIE, "abc", "ABC"},
        });
        screen->B_KODOWANIE->click();
        expectMessage(1, "Ilość liczb dla kodowania musi być parzysta!", QMessageBox::Information);

        type(*screen->E_KODOWANIE, QStringLiteral("a1b2"));
        EXPECT_EQ(text(screen->E_KODOWANIE), "A1B2");
        screen->B_KODOWANIE->click();
        expectMessage(2, kAccepted, QMessageBox::Information);
    });
    // The menu shows "długie" before and after: the coding screen shows the
    // coding the unit reports once it has been identified again.
    ASSERT_TRUE(
        waitUntil([&] { return program->menu().unitIdentification().longCoding == "A1B2"; }));
    whileOpen([&] { EXPECT_EQ(text(screen->E_KODOWANIE), "A1B2"); });
}

// A long coding that does not fit one request is refused before anything is
// sent, with how much fits.
TEST_F(Kwp2000CodingTest, LongCodingTooLongForOneRequestIsNotSent) {
    ASSERT_NO_FATAL_FAILURE(connect("19", test::demoProfileWith("19", {{"longCoding", "0F 01"}})));
    whileOpen([&] {
        // 49 × "0F" is 98 digits, or 49 bytes, one byte more than fits.
        type(*screen->E_KODOWANIE, QStringLiteral("0F").repeated(49));
        screen->B_KODOWANIE->click();
        expectMessage(1,
                      "Kodowanie jest za długie! W jednym żądaniu mieści się najwyżej 48 bajtów "
                      "(96 cyfr szesnastkowych), wpisano 98 cyfr.",
                      QMessageBox::Information);
        // Runs the event loop for 200 ms so that a request sent anyway would have time to arrive.
        test::runEventLoopFor(200);
        EXPECT_TRUE(program->lastReceived(0x19, 0x3B).empty()) << "no coding reached the unit";
    });
}

// A second coding sent while the first is under way: the unit receives each
// as it was typed when its button was pressed, the second last.
TEST_F(Kwp2000CodingTest, CodingsSentOneAfterAnotherReachTheUnitAsTyped) {
    ASSERT_NO_FATAL_FAILURE(connect("19", test::demoProfileWith("19", {{"longCoding", "0F 01"}})));
    // Collects the requests to unit 0x19 that start 0x3B 0x9A and are longer than four bytes. From
    // each it takes the two bytes that end one byte before the last, which is where a two-byte
    // coding sits.
    const auto codingsReceived = [&] {
        std::vector<std::vector<uint8_t>> codings;
        for (const auto& message : program->received(0x19))
            if (message.size() > 4 && message[0] == 0x3B && message[1] == 0x9A)
                codings.emplace_back(message.end() - 3, message.end() - 1);
        return codings;
    };
    whileOpen([&] {
        type(*screen->E_KODOWANIE, QStringLiteral("A1B2"));
        screen->B_KODOWANIE->click();
        type(*screen->E_KODOWANIE, QStringLiteral("C3D4"));
        screen->B_KODOWANIE->click();
        ASSERT_TRUE(
            waitUntil([&] { return program->menu().unitIdentification().longCoding == "C3D4"; }));
        const auto codings = codingsReceived();
        ASSERT_FALSE(codings.empty());
        // Each coding received must be one of the two as typed, never a mix of them. The last one
        // received must be C3D4.
        for (const auto& coding : codings)
            EXPECT_TRUE(coding == (std::vector<uint8_t>{0xA1, 0xB2}) ||
                        coding == (std::vector<uint8_t>{0xC3, 0xD4}));
        EXPECT_EQ(codings.back(), (std::vector<uint8_t>{0xC3, 0xD4}));
    });
}

TEST_F(Kwp2000CodingTest, EmptyFieldIsNotSent) {
    ASSERT_NO_FATAL_FAILURE(connect("03", test::demoProfileText()));
    whileOpen([&] {
        // Typing an empty text into the importer field leaves it empty, with no 0 shown.
        type(*screen->E_IMPORTER, {});
        EXPECT_EQ(text(screen->E_IMPORTER), "");
        screen->B_KODOWANIE->click();
        expectMessage(1, kFieldsMissing, QMessageBox::Information);
    });
    EXPECT_EQ(menuCoding(), "0018719");
}

TEST_F(Kwp2000CodingTest, RefusedCodingShowsTheRefusalAndTheLinkStays) {
    // Only the first request starting 3B 9A is refused. The next one is answered normally.
    const json refusal = json::array({{{"kind", "refused"}, {"request", "3B 9A"}, {"times", 1}}});
    ASSERT_NO_FATAL_FAILURE(connect("03", test::demoProfileWith("03", {{"inject", refusal}})));
    whileOpen([&] {
        type(*screen->E_KODOWANIE, QStringLiteral("4711"));
        screen->B_KODOWANIE->click();
        expectMessage(1, kRefused, QMessageBox::Critical);
        EXPECT_EQ(menuCoding(), "0018719");
        // Still connected: the light blinks with the keep-alive, and the
        // next coding goes through.
        const QColor before = screen->SC_STATUS->endColour();
        EXPECT_TRUE(waitUntil([&] { return screen->SC_STATUS->endColour() != before; }));
        // Sends the same "4711" again, and this time it is accepted.
        screen->B_KODOWANIE->click();
        expectMessage(2, kAccepted, QMessageBox::Information);
        EXPECT_TRUE(identifiedAgain("0004711")) << menuCoding();
    });
}

}  // namespace
}  // namespace hd
