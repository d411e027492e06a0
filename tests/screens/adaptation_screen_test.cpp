// The adaptation screen against the demo vehicle, opened from the function
// menu through the channel choice: the engine (KW1281) and the gateway (CAN)
// read a channel with its values, test a value, refuse one, store one after
// the question; channels the unit does not have, the limits of the entries,
// and a unit without adaptation.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "link/kw1281/kw1281_transport.h"
#include "screen_program.h"
#include "screens/adaptation_screen.h"
#include "screens/block_choice_dialog.h"

namespace hd {
namespace {

using test::ProgramSetup;
using test::ScreenProgram;
using test::type;
using test::waitUntil;

std::string text(const QWidget* control) {
    if (const auto* entry = qobject_cast<const QLineEdit*>(control))
        return entry->text().toStdString();
    return qobject_cast<const QLabel*>(control)->text().toStdString();
}

// The program connected to one unit, its message boxes answered: questions
// with `questionAnswer`, the others with OK.
class AdaptationScreenTest : public ::testing::Test {
protected:
    void connect(const char* unit, const char* way, std::string profile) {
        address = static_cast<uint8_t>(std::stoi(unit, nullptr, 16));
        program = std::make_unique<ScreenProgram>(
            ProgramSetup{.connectionWay = way, .profile = std::move(profile)});
        ASSERT_TRUE(program->started);
        answers = std::make_unique<MessageHandlerOverride>([this](const MessageRequest& request) {
            program->messages.requests.push_back(request);
            return request.icon == QMessageBox::Question ? questionAnswer : QMessageBox::Ok;
        });
        ASSERT_TRUE(program->connectTo(unit));
        screen = &program->screen<TForm_Adaptacje>(ScreenRole::Adaptation);
    }
    // "10 - Adaptacje", then `channel` in the channel choice: the screen opens.
    void open(const QString& channel) {
        auto& choice = program->screen<TForm_WyborBloku>(ScreenRole::BlockChoice);
        ASSERT_TRUE(waitUntil([&] { return program->menu().B_ZAAWANS4->isEnabled(); }));
        QTimer::singleShot(1, [&, channel] {
            ASSERT_TRUE(waitUntil([&] { return choice.isVisible(); }));
            type(*choice.E_BLOK, channel);
            choice.B_OK->click();
        });
        program->menu().B_ZAAWANS4->click();
        ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }));
    }
    bool waitForCurrentValue(const char* value) const {
        return waitUntil([&] { return text(screen->P_AKTUALNA) == value; });
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const MessageRequest& request : program->messages.requests)
            texts.push_back(request.text.toStdString());
        return texts;
    }
    const MessageRequest& lastMessage() const { return program->messages.requests.back(); }
    // Until a message box has asked `count` times in all.
    bool waitForMessages(size_t count) const {
        return waitUntil([&] { return program->messages.requests.size() >= count; });
    }
    uint16_t request() const { return program->context().session().request; }
    // What the unit connected to received, oldest first.
    std::vector<std::vector<uint8_t>> received() const { return program->received(address); }
    std::vector<uint8_t> lastReceived(uint8_t first) const {
        return program->lastReceived(address, first);
    }
    // The title, channel and value of the last block with `title`.
    std::vector<uint8_t> sentPrefix(uint8_t title) const {
        auto block = lastReceived(title);
        block.resize(std::min<size_t>(block.size(), 4));
        return block;
    }
    void TearDown() override {
        if (!program) return;
        if (screen && screen->isVisible()) screen->B_POWROT->click();
        if (program->menu().isVisible()) program->leaveMenu();
    }

    std::unique_ptr<ScreenProgram> program;
    std::unique_ptr<MessageHandlerOverride> answers;
    QMessageBox::StandardButton questionAnswer = QMessageBox::No;
    TForm_Adaptacje* screen = nullptr;
    uint8_t address = 0;
};

// Engine channel 1 (118 to 138 accepted): its value and two measuring values
// described by the unit's ".adp" file; a test the unit keeps accepting
// enables the store, typing disables it again; No stores nothing, Yes stores
// and the next reading shows the value.
TEST_F(AdaptationScreenTest, Kw1281ChannelIsReadTestedAndStored) {
    ASSERT_NO_FATAL_FAILURE(connect("01", "Tylko KWP", test::demoProfileText()));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("1")));
    EXPECT_EQ(text(screen->P_NUMER), "1");
    EXPECT_EQ(text(screen->E_KANAL), "1");
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled());
    ASSERT_TRUE(waitForCurrentValue("128"));
    EXPECT_TRUE(screen->B_TEST->isEnabled()) << "once the channel is read";
    ASSERT_TRUE(waitUntil([&] { return text(screen->L_Jed[1]) != "-"; }));
    EXPECT_EQ(text(screen->L_Opis[0]), "Prędkość obrotowa biegu jałowego");
    EXPECT_EQ(text(screen->L_Opis[1]), "Temperatura płynu chłodzącego");
    EXPECT_EQ(text(screen->L_Jed[0]), "obr/min");
    EXPECT_EQ(text(screen->L_Wart[2]), "-") << "the channel has two values";
    EXPECT_GT(screen->L_Wart[0]->fittedSize(), 0);

    // An empty field tests nothing; 70000 is held at 65535.
    screen->B_TEST->click();
    ASSERT_EQ(messageTexts(), std::vector<std::string>{"Należy wprowadzić nową wartość!"});
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_EQ(request(), Kw1281ReadAdaptation);
    type(*screen->E_NOWA, QStringLiteral("70000"));
    EXPECT_EQ(text(screen->E_NOWA), "65535");

    type(*screen->E_NOWA, QStringLiteral("130"));
    screen->B_TEST->click();
    EXPECT_EQ(request(), Kw1281TestAdaptation);
    ASSERT_TRUE(waitUntil([&] { return screen->B_ZAPIS->isEnabled(); }));
    type(*screen->E_NOWA, QStringLiteral("131"));
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled());
    test::runEventLoopFor(300);  // the test goes on being accepted
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled()) << "131 is not what was tested";
    type(*screen->E_NOWA, QStringLiteral("130"));
    screen->B_TEST->click();
    ASSERT_TRUE(waitUntil([&] { return screen->B_ZAPIS->isEnabled(); }));

    program->messages.requests.clear();
    screen->B_ZAPIS->click();
    ASSERT_EQ(program->messages.requests.size(), 1u);
    EXPECT_EQ(lastMessage().caption.toStdString(), "Pytanie");
    EXPECT_EQ(lastMessage().text.toStdString(), "Czy na pewno chcesz zapisać podaną wartość?");
    EXPECT_EQ(lastMessage().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(request(), Kw1281TestAdaptation) << "No writes nothing";

    questionAnswer = QMessageBox::Yes;
    screen->B_ZAPIS->click();
    ASSERT_TRUE(waitForMessages(3));
    EXPECT_EQ(lastMessage().text.toStdString(),
              "Nowa wartość adaptacji została zapisana przez sterownik!");
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_EQ(lastMessage().caption.toStdString(), "Harmodyne");
    ASSERT_TRUE(waitForCurrentValue("130"));
    EXPECT_EQ(sentPrefix(kw1281_title::SaveAdaptation),
              (std::vector<uint8_t>{kw1281_title::SaveAdaptation, 1, 0, 130}))
        << "stored on channel 1";

    screen->B_POWROT->click();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_FALSE(screen->visibleFlag());
    EXPECT_EQ(request(), Kw1281Idle);
}

// Typing a channel changes nothing on the link: the test of 130 on channel 2
// goes on there, no other channel is read, no message comes, and the store
// waits for a new test; the value is then stored on channel 2, the channel
// the screen shows.
TEST_F(AdaptationScreenTest, Kw1281TypedChannelReachesTheUnitOnlyWhenGoneTo) {
    ASSERT_NO_FATAL_FAILURE(connect("01", "Tylko KWP", test::demoProfileText()));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("2")));
    ASSERT_TRUE(waitForCurrentValue("128"));
    type(*screen->E_NOWA, QStringLiteral("130"));
    screen->B_TEST->click();
    ASSERT_TRUE(waitUntil([&] { return screen->B_ZAPIS->isEnabled(); }));
    const size_t typedAt = received().size();
    type(*screen->E_KANAL, QStringLiteral("1"));
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled());
    type(*screen->E_KANAL, QStringLiteral("12"));
    test::runEventLoopFor(400);
    EXPECT_EQ(text(screen->P_NUMER), "2");
    EXPECT_TRUE(program->messages.requests.empty());
    const auto sent = received();
    ASSERT_GT(sent.size(), typedAt) << "the test goes on";
    for (size_t i = typedAt; i < sent.size(); ++i) {
        if (sent[i][0] == kw1281_title::Acknowledge) continue;
        EXPECT_EQ(sent[i], (std::vector<uint8_t>{kw1281_title::TestAdaptation, 2, 0, 130}));
    }

    screen->B_TEST->click();
    ASSERT_TRUE(waitUntil([&] { return screen->B_ZAPIS->isEnabled(); }));
    questionAnswer = QMessageBox::Yes;
    screen->B_ZAPIS->click();
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(lastMessage().text.toStdString(),
              "Nowa wartość adaptacji została zapisana przez sterownik!");
    EXPECT_EQ(sentPrefix(kw1281_title::SaveAdaptation),
              (std::vector<uint8_t>{kw1281_title::SaveAdaptation, 2, 0, 130}));
}

// The KW1281 test repeats, so the unit's acceptance of 130 is still under way
// when 200 is tested on channel 1 (118 to 138 accepted): it enables nothing,
// and the refusal of 200 leaves the store disabled.
TEST_F(AdaptationScreenTest, Kw1281VerdictCountsOnlyForTheValueItAnswers) {
    ASSERT_NO_FATAL_FAILURE(connect("01", "Tylko KWP", test::demoProfileText()));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("1")));
    ASSERT_TRUE(waitForCurrentValue("128"));
    type(*screen->E_NOWA, QStringLiteral("130"));
    screen->B_TEST->click();
    ASSERT_TRUE(waitUntil([&] { return screen->B_ZAPIS->isEnabled(); }));
    type(*screen->E_NOWA, QStringLiteral("200"));
    screen->B_TEST->click();
    bool storable = false;
    ASSERT_TRUE(waitUntil([&] {
        storable = storable || screen->B_ZAPIS->isEnabled();
        return !program->messages.requests.empty();
    }));
    EXPECT_FALSE(storable) << "130's acceptance enabled the store for 200";
    EXPECT_EQ(lastMessage().text.toStdString(),
              "Nowa wartość adaptacji nie została zaakceptowana przez sterownik!");
    EXPECT_EQ(lastReceived(kw1281_title::TestAdaptation),
              (std::vector<uint8_t>{kw1281_title::TestAdaptation, 1, 0, 200}));
    test::runEventLoopFor(300);
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled());
}

// Channel 0, which the engine does not read, enables the store without a
// test: a value is asked for first, and typing it keeps the store enabled
// (the unit refuses the store here); any other missing channel enables
// nothing. The arrows and the entry keep to 0 to 255, and a new channel
// leaves nothing of the old one.
TEST_F(AdaptationScreenTest, Kw1281ChannelsTheUnitDoesNotHave) {
    ASSERT_NO_FATAL_FAILURE(connect("01", "Tylko KWP", test::demoProfileText()));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("1")));
    ASSERT_TRUE(waitUntil([&] { return text(screen->L_Opis[1]) != "-"; }));

    screen->B_UP->click();
    EXPECT_EQ(text(screen->P_NUMER), "2");
    EXPECT_EQ(text(screen->L_Opis[0]), "-") << "channel 1's description is gone";
    ASSERT_TRUE(waitForCurrentValue("128"));
    EXPECT_EQ(text(screen->L_Wart[0]), "-") << "channel 2 has no values";

    // The unit refuses channel 255, and the reading stops until a channel is
    // asked for again.
    type(*screen->E_KANAL, QStringLiteral("300"));
    EXPECT_EQ(text(screen->E_KANAL), "255");
    screen->B_KANAL->click();
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(lastReceived(kw1281_title::ReadAdaptation),
              (std::vector<uint8_t>{kw1281_title::ReadAdaptation, 255}));
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{"Ten kanał adaptacji nie jest obsługiwany!"});
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_FALSE(screen->B_TEST->isEnabled());
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled());
    EXPECT_EQ(text(screen->L_Jed[0]), "-");
    screen->B_UP->click();
    EXPECT_EQ(text(screen->E_KANAL), "255");
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(text(screen->P_NUMER), "255");

    type(*screen->E_KANAL, QStringLiteral("1"));
    screen->B_DOWN->click();
    ASSERT_TRUE(waitForMessages(3));
    EXPECT_EQ(text(screen->P_NUMER), "0");
    EXPECT_FALSE(screen->B_TEST->isEnabled());
    EXPECT_TRUE(screen->B_ZAPIS->isEnabled());
    questionAnswer = QMessageBox::Yes;
    screen->B_ZAPIS->click();
    ASSERT_EQ(program->messages.requests.size(), 4u) << "no question without a value";
    EXPECT_EQ(lastMessage().text.toStdString(), "Należy wprowadzić nową wartość!");
    EXPECT_EQ(request(), Kw1281Idle);
    type(*screen->E_NOWA, QStringLiteral("0"));
    EXPECT_TRUE(screen->B_ZAPIS->isEnabled()) << "nothing to test on channel 0";
    screen->B_ZAPIS->click();
    ASSERT_TRUE(waitForMessages(6));
    EXPECT_EQ(lastMessage().text.toStdString(),
              "Nowa wartość nie została zapisana przez sterownik!");
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_EQ(sentPrefix(kw1281_title::SaveAdaptation),
              (std::vector<uint8_t>{kw1281_title::SaveAdaptation, 0, 0, 0}));
}

// The gateway's channel 2 (10 to 255 accepted) over CAN: the test's verdicts
// with their messages, a value changed while the test was under way, No and
// Yes to the store; a channel the unit does not
// have, after which the routine starts afresh for the next channel.
TEST_F(AdaptationScreenTest, CanChannelIsTestedStoredAndChanged) {
    ASSERT_NO_FATAL_FAILURE(connect("09", "Tylko CAN", test::demoProfileText()));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("2")));
    ASSERT_TRUE(waitForCurrentValue("60"));
    ASSERT_TRUE(waitUntil([&] { return text(screen->L_Jed[0]) != "-"; }));
    EXPECT_NE(text(screen->L_Opis[0]), "-") << "no label file: the quantity's name";
    EXPECT_EQ(text(screen->L_Wart[1]), "-");

    type(*screen->E_NOWA, QStringLiteral("5"));
    screen->B_TEST->click();
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(lastMessage().text.toStdString(),
              "Test nowej wartości adaptacji zakończył się niepowodzeniem!");
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled());

    type(*screen->E_NOWA, QStringLiteral("70"));
    screen->B_TEST->click();
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(lastMessage().text.toStdString(),
              "Test nowej wartości adaptacji zakończył się pomyślnie");
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_TRUE(screen->B_ZAPIS->isEnabled());
    type(*screen->E_NOWA, QStringLiteral("7"));
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled());
    // A value changed before the unit's verdict on the test comes is not
    // the one tested.
    type(*screen->E_NOWA, QStringLiteral("70"));
    screen->B_TEST->click();
    type(*screen->E_NOWA, QStringLiteral("71"));
    ASSERT_TRUE(waitForMessages(3));
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled());
    type(*screen->E_NOWA, QStringLiteral("70"));
    screen->B_TEST->click();
    ASSERT_TRUE(waitForMessages(4));
    ASSERT_TRUE(screen->B_ZAPIS->isEnabled());

    screen->B_ZAPIS->click();  // No
    EXPECT_EQ(program->messages.requests.size(), 5u);
    EXPECT_TRUE(waitForCurrentValue("60"));
    questionAnswer = QMessageBox::Yes;
    screen->B_ZAPIS->click();
    ASSERT_TRUE(waitForMessages(7));
    EXPECT_EQ(lastMessage().text.toStdString(),
              "Zapis nowej wartości adaptacji zakończył się powodzeniem!");
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    ASSERT_TRUE(waitForCurrentValue("70"));

    // The unit keeps channel 2 after refusing 5: nothing is tested or stored
    // until a channel is read, and the screen names channel 2.
    type(*screen->E_NOWA, QStringLiteral("99"));
    type(*screen->E_KANAL, QStringLiteral("5"));
    screen->B_KANAL->click();
    ASSERT_TRUE(waitForMessages(8));
    EXPECT_EQ(lastMessage().text.toStdString(), "Ten kanał adaptacji nie jest obsługiwany!");
    EXPECT_EQ(lastReceived(0x31), (std::vector<uint8_t>{0x31, 0xB9, 0x01, 0x03, 5}));
    EXPECT_EQ(text(screen->P_NUMER), "2");
    EXPECT_FALSE(screen->B_TEST->isEnabled());
    EXPECT_FALSE(screen->B_ZAPIS->isEnabled());
    screen->B_TEST->click();
    test::runEventLoopFor(200);
    EXPECT_EQ(lastReceived(0x31), (std::vector<uint8_t>{0x31, 0xB9, 0x01, 0x03, 5}))
        << "no test of 99";
    type(*screen->E_KANAL, QStringLiteral("2"));
    screen->B_KANAL->click();
    ASSERT_TRUE(waitForCurrentValue("70"));
    EXPECT_EQ(text(screen->P_NUMER), "2");

    screen->B_POWROT->click();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(program->messages.requests.size(), 8u);
}

// A unit that refuses to start the adaptation: the message, and the screen closes.
TEST_F(AdaptationScreenTest, UnitWithoutAdaptationClosesTheScreen) {
    ASSERT_NO_FATAL_FAILURE(connect(
        "09", "Tylko CAN", test::demoProfileWith("09", {{"adaptation", nlohmann::json::array()}})));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("2")));
    ASSERT_TRUE(waitUntil([&] { return !screen->isVisible(); }));
    EXPECT_FALSE(screen->visibleFlag());
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{"Adaptacje nie są dostępne w tym sterowniku!"});
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_TRUE(program->menu().isVisible());
}

}  // namespace
}  // namespace hd
