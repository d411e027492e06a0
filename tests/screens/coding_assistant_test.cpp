// The long-coding assistant: the bytes of the coding, their selection by
// click, Tab and arrows, bits and bit fields changed with and without a
// description file (chosen, damaged, or the unit's default one), and the
// coding written back by "Ok" and left alone by "Anuluj".

#include <gtest/gtest.h>

#include <QScrollBar>

#include "screen_program.h"
#include "screens/coding_assistant.h"
#include "screens/coding_kwp2000_screen.h"
#include "shell/file_dialog.h"

namespace hd {
namespace {

using test::ScreenProgram;
using test::waitUntil;

// Gives the shown text of a line edit, and otherwise reads the control as a label.
std::string text(const QWidget* control) {
    if (const auto* entry = dynamic_cast<const QLineEdit*>(control))
        return entry->text().toStdString();
    return dynamic_cast<const QLabel*>(control)->text().toStdString();
}

// Focus is set first so the key reaches the field as a user's key would. Only a key press is sent,
// through sendEvent, so its effect is in place when the call returns.
void pressKey(QWidget& control, Qt::Key key) {
    control.setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&control, &press);
}

// What the user's choice of an item does.
void choose(QComboBox& list, int item) {
    // setCurrentIndex alone does not emit activated, so the signal is emitted here as well, the
    // way a real choice from the list would emit it.
    list.setCurrentIndex(item);
    emit list.activated(item);
}

class CodingAssistantTest : public ::testing::Test {
protected:
    // The reference is bound to the program's assistant screen. `program` is declared before
    // `assistant`, so it is built first and the screen already exists here.
    CodingAssistantTest()
        : assistant(program.screen<TForm_Pomocnik>(ScreenRole::CodingAssistant)) {}

    // The assistant open over `coding` while `body` runs; "Anuluj" unless it closed.
    void whileOpen(const QString& coding, const std::function<void()>& body) {
        // The body is queued on a timer before editCoding is called and runs while editCoding
        // shows the assistant. Once editCoding returns, the assistant must report itself hidden.
        entry.setText(coding);
        QTimer::singleShot(1, [&] {
            // The user works in the assistant: its window has the focus.
            if (waitUntil([&] { return assistant.isActiveWindow(); })) body();
            // If the body did not close the assistant with "Ok", "Anuluj" closes it so that
            // editCoding can return.
            if (assistant.isVisible()) assistant.B_ANULUJ->click();
        });
        assistant.editCoding(entry);
        EXPECT_FALSE(assistant.visibleFlag());
    }
    // The description file the user chooses with "Wczytaj plik".
    void load(const std::filesystem::path& file) {
        // Answers the file dialog that "Wczytaj plik" opens with `file`, after checking the filter
        // the dialog asks with. The override lasts only for this call.
        FileDialogOverride answer([&](const FileDialogRequest& request) {
            EXPECT_EQ(request.filter.toStdString(), "pliki długiego kodowania (*.lc)");
            return QString::fromStdString(file.string());
        });
        assistant.B_WCZYTAJ->click();
    }
    // The texts of the byte fields, in field order.
    std::vector<std::string> byteTexts() const {
        std::vector<std::string> texts;
        for (const QLineEdit* field : assistant.byteFields())
            texts.push_back(text(field));
        return texts;
    }
    // The texts of the ticked bit rows, in row order.
    std::vector<std::string> ticked() const {
        std::vector<std::string> rows;
        for (const QCheckBox* box : assistant.bitBoxes())
            if (box->isChecked()) rows.push_back(box->text().toStdString());
        return rows;
    }

    ScreenProgram program;
    TForm_Pomocnik& assistant;
    QLineEdit entry;
    // Holds the description files the tests write.
    test::TempFolder files;
};

TEST_F(CodingAssistantTest, OddCodingGetsATrailingZeroAndAFieldPerByte) {
    // The spaces are dropped, and the odd count of five digits gets a trailing "0": "12a450",
    // which makes three bytes, 12, a4 and 50.
    whileOpen(QStringLiteral(" 12a45 "), [&] {
        EXPECT_EQ(text(assistant.Label3), "Pomocnik kodowania");
        EXPECT_EQ(text(assistant.Label1), "3 bajtów");
        EXPECT_EQ(text(assistant.Edit), "12a450");
        EXPECT_EQ(byteTexts(), (std::vector<std::string>{"12", "a4", "50"}));
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(assistant.byteFields()[i]->objectName().toStdString(),
                      "Bajt" + std::to_string(i));
        EXPECT_EQ(assistant.selectedByte(), 0u);
        EXPECT_EQ(text(assistant.Edit_Bajt), "Bajt 0");
        // Byte 0 is 0x12, shown as 00010010.
        EXPECT_EQ(text(assistant.Edit_Binarnie), "00010010");
        EXPECT_EQ(text(assistant.L_PLIK), "");
        // The default rows: one per bit, ticked where the bit is 1.
        ASSERT_EQ(assistant.bitBoxes().size(), 8u);
        EXPECT_TRUE(assistant.fieldLists().empty());
        std::vector<bool> bits;
        for (const QCheckBox* box : assistant.bitBoxes())
            bits.push_back(box->isChecked());
        // Row i stands for bit i, so 0x12 = 00010010 ticks rows 1 and 4, and those rows are bold.
        EXPECT_EQ(bits, (std::vector<bool>{false, true, false, false, true, false, false, false}));
        EXPECT_TRUE(assistant.bitBoxes()[4]->font().bold());
        EXPECT_FALSE(assistant.bitBoxes()[0]->font().bold());

        assistant.byteFields()[1]->setFocus();  // "a4" in lower case: its value
        EXPECT_EQ(text(assistant.Edit_Binarnie), "10100100");
    });
    // "Anuluj" does not even trim the spaces from the entry.
    EXPECT_EQ(entry.text().toStdString(), " 12a45 ") << "Anuluj leaves the coding as it was";
}

TEST_F(CodingAssistantTest, ArrowsClickAndTabSelectBytesRoundTheEnds) {
    whileOpen(QStringLiteral("00112233"), [&] {
        const auto& fields = assistant.byteFields();
        ASSERT_EQ(fields.size(), 4u);
        // Up on byte 0 wraps to the last byte, 3 (0x33 = 00110011). The selected field is drawn in
        // red and the others in black.
        pressKey(*fields[0], Qt::Key_Up);
        EXPECT_EQ(assistant.selectedByte(), 3u);
        EXPECT_EQ(text(assistant.Edit_Bajt), "Bajt 3");
        EXPECT_EQ(text(assistant.Edit_Binarnie), "00110011");
        EXPECT_TRUE(fields[3]->hasFocus());
        EXPECT_EQ(fields[3]->palette().color(QPalette::Text), QColor(220, 0, 0));
        EXPECT_EQ(fields[0]->palette().color(QPalette::Text), QColor(Qt::black));
        // Down wraps the other way, from the last byte back to byte 0.
        pressKey(*fields[3], Qt::Key_Down);
        EXPECT_EQ(assistant.selectedByte(), 0u);
        pressKey(*fields[0], Qt::Key_Down);
        EXPECT_EQ(assistant.selectedByte(), 1u);

        fields[2]->setFocus(Qt::MouseFocusReason);  // as a click gives it
        EXPECT_EQ(assistant.selectedByte(), 2u);
        // Tab from byte 2 selects the next byte, 3.
        pressKey(*fields[2], Qt::Key_Tab);
        EXPECT_EQ(assistant.selectedByte(), 3u);
    });
}

TEST_F(CodingAssistantTest, TickingABitChangesTheByteAndOkWritesTheCodingBack) {
    whileOpen(QStringLiteral("0000"), [&] {
        // Ticking row 7 on 0x00 gives 0x80. Focus goes back to the selected byte's field.
        assistant.bitBoxes()[7]->click();
        EXPECT_EQ(byteTexts(), (std::vector<std::string>{"80", "00"}));
        EXPECT_EQ(text(assistant.Edit), "8000");
        EXPECT_EQ(text(assistant.Edit_Binarnie), "10000000");
        EXPECT_TRUE(assistant.bitBoxes()[7]->font().bold());
        EXPECT_TRUE(assistant.byteFields()[0]->hasFocus());
        // Bit 0 is set and bit 7 cleared: 0x80 → 0x81 → 0x01, so the coding reads "0100".
        assistant.bitBoxes()[0]->click();
        assistant.bitBoxes()[7]->click();
        EXPECT_EQ(text(assistant.Edit), "0100");
        EXPECT_FALSE(assistant.bitBoxes()[7]->font().bold());
        assistant.B_OK->click();
    });
    // "Ok" writes the edited coding back into the entry the assistant was opened over.
    EXPECT_EQ(entry.text().toStdString(), "0100");
}

TEST_F(CodingAssistantTest, ChosenFileDescribesItsBytesOnly) {
    // A row is either "LC,byte,bit,text" or "LC,byte,low-high,value,text". Every row here
    // describes byte 1, so byte 0 gets no rows at all.
    const auto file = files.write("opis.lc",
                                  "LC,1,0,Silnik\n"
                                  "LC,1,7,Hak holowniczy\n"
                                  "LC,1,0-3,02,Kombi\n"
                                  "LC,1,0-3,05,Sedan\n"
                                  "LC,1,4-7,30,Europa\n"
                                  "LC,1,4-7,40,USA\n");
    whileOpen(QStringLiteral("FF05"), [&] {
        load(file);
        EXPECT_EQ(text(assistant.L_PLIK), "Plik: opis.lc");
        EXPECT_EQ(assistant.selectedByte(), 0u);
        EXPECT_TRUE(assistant.bitBoxes().empty()) << "byte 0 is not described";
        EXPECT_TRUE(assistant.fieldLists().empty());

        // Byte 1 is 0x05. Its bit 0 is set, so "Silnik" is ticked, and its bit 7 is clear. The low
        // half holds 5, which is "05 Sedan".
        pressKey(*assistant.byteFields()[0], Qt::Key_Down);
        ASSERT_EQ(assistant.bitBoxes().size(), 2u);
        EXPECT_EQ(ticked(), (std::vector<std::string>{"Silnik"}));
        const auto lists = assistant.fieldLists();
        ASSERT_EQ(lists.size(), 2u);
        EXPECT_EQ(lists[0]->currentText().toStdString(), "05 Sedan");
        EXPECT_EQ(lists[1]->currentIndex(), -1) << "no item for the upper half 0";

        // The upper half's values are whole byte values.
        choose(*lists[1], 0);
        EXPECT_EQ(byteTexts(), (std::vector<std::string>{"FF", "35"}));
        EXPECT_EQ(text(assistant.Edit_Binarnie), "00110101");
        // "02 Kombi" replaces bits 0 to 3: 0x35 → 0x32. This clears bit 0, so "Silnik" is no
        // longer ticked.
        choose(*lists[0], 0);
        EXPECT_EQ(byteTexts(), (std::vector<std::string>{"FF", "32"}));
        EXPECT_EQ(ticked(), (std::vector<std::string>{})) << "bit 0 cleared by the drop-down";
        // Setting bit 7 gives 0x32 | 0x80 = 0xB2. The upper half is then 0xB0, and no item has
        // that value.
        assistant.bitBoxes()[1]->click();  // bit 7
        EXPECT_EQ(text(assistant.Edit), "FFB2");
        EXPECT_EQ(lists[1]->currentIndex(), -1) << "B0 is no item of the upper half";
        assistant.B_OK->click();
    });
    EXPECT_EQ(entry.text().toStdString(), "FFB2");

    // The next showing looks only for the unit's default file.
    whileOpen(QStringLiteral("FF05"), [&] {
        // The file chosen before is not kept between showings. Here no default file is found, so
        // byte 1 gets the eight default rows.
        EXPECT_EQ(text(assistant.L_PLIK), "");
        pressKey(*assistant.byteFields()[0], Qt::Key_Down);
        EXPECT_EQ(assistant.bitBoxes().size(), 8u);
    });
}

// Files that describe nothing that could be read leave the default rows.
TEST_F(CodingAssistantTest, DamagedFilesGiveTheRowsThatCouldBeRead) {
    // A file with binary content, which holds no row that can be read.
    const auto binary = files.write("obraz.lc", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    // The value "zz" is not hexadecimal and bit 9 is out of range, so neither row is read. "LC,0"
    // and "Dobry" are read.
    const auto damaged = files.write("zepsuty.lc",
                                     "LC,0,0-3,zz,Zła wartość\n"
                                     "LC,0,9,Zły bit\n"
                                     "LC,0\n"
                                     "LC,0,2,Dobry\n");
    whileOpen(QStringLiteral("04"), [&] {
        load(binary);
        EXPECT_EQ(assistant.bitBoxes().size(), 8u);
        // A file that does not exist also leaves the eight default rows.
        load(files / "brak.lc");
        EXPECT_EQ(assistant.bitBoxes().size(), 8u);
        load(damaged);
        // "LC,0" names bit 0 of byte 0 with the description "0".
        std::vector<std::string> rows;
        for (const QCheckBox* box : assistant.bitBoxes())
            rows.push_back(box->text().toStdString());
        EXPECT_EQ(rows, (std::vector<std::string>{"0", "Dobry"}));
        // 0x04 has only bit 2 set, so only "Dobry" is ticked.
        EXPECT_EQ(ticked(), (std::vector<std::string>{"Dobry"}));
    });
}

// A file over the size limit (a wrong one chosen) is told and gives the rows
// of no file, not its first part with a cut last row; one at the limit is read.
TEST_F(CodingAssistantTest, FileOverTheSizeLimitIsToldAndGivesTheDefaultRows) {
    const std::string row = "LC,0,2,Dobry\n";
    // The size comes to exactly 4u << 20 = 4194304 bytes: 13 for the row, 1 for "#", 4194304 − 15
    // for the x's and 1 for the newline.
    const std::string atLimit = row + "#" + std::string((4u << 20) - row.size() - 2, 'x') + "\n";
    const auto fits = files.write("pelny.lc", atLimit);
    // One byte past the limit, followed by a cut row without a newline.
    const auto large = files.write("duzy.lc", atLimit + "LC,0,3,Uci");
    whileOpen(QStringLiteral("04"), [&] {
        load(fits);
        EXPECT_EQ(ticked(), (std::vector<std::string>{"Dobry"}));
        // A file exactly at the limit is read without any message.
        EXPECT_TRUE(program.messages.requests.empty());
        load(large);
        EXPECT_EQ(assistant.bitBoxes().size(), 8u);
        // The default rows stay, and the undescribed row for bit 2 shows the text " ".
        EXPECT_EQ(ticked(), (std::vector<std::string>{" "})) << "bit 2 of 04, undescribed";
        // Exactly one message is given, and it names the path of the file that was refused.
        ASSERT_EQ(program.messages.requests.size(), 1u);
        const MessageRequest& message = program.messages.requests.front();
        EXPECT_EQ(message.caption, kMessageCaption);
        EXPECT_EQ(message.text.toStdString(),
                  "Plik jest za duży jak na plik długiego kodowania i nie został wczytany:\n" +
                      large.string());
    });
}

// Larger than the program's clean-up once covered: 120 bytes, and a byte
// with twelve rows and three drop-downs; the panels scroll.
TEST_F(CodingAssistantTest, LongCodingsAndManyRowsForOneByte) {
    std::string description;
    // Byte 119 gets eight bit rows, then three drop-downs (low half, high half, low half again)
    // with two items each, then a second row for bit 6: nine rows and three lists.
    for (int bit = 0; bit < 8; ++bit)
        description += "LC,119," + std::to_string(bit) + ",Bit numer " + std::to_string(bit) + "\n";
    for (const char* field : {"0-3", "4-7", "0-3"})
        description +=
            std::string("LC,119,") + field + ",01,Jeden\nLC,119," + field + ",10,Szesnaście\n";
    description += "LC,119,6,Jeszcze raz bit 6\n";
    const auto file = files.write("duzy.lc", description);
    // 240 zeros make 120 bytes, too many to fit, so the byte panel scrolls.
    whileOpen(QString(240, QLatin1Char('0')), [&] {
        ASSERT_EQ(assistant.byteFields().size(), 120u);
        EXPECT_EQ(text(assistant.Label1), "120 bajtów");
        EXPECT_GT(assistant.SB_BAJTY->horizontalScrollBar()->maximum(), 0);
        load(file);
        // Up from byte 0 wraps to byte 119, and the panel scrolls fully to the right to show it.
        pressKey(*assistant.byteFields()[0], Qt::Key_Up);
        ASSERT_EQ(assistant.selectedByte(), 119u);
        EXPECT_EQ(assistant.SB_BAJTY->horizontalScrollBar()->value(),
                  assistant.SB_BAJTY->horizontalScrollBar()->maximum());
        EXPECT_EQ(assistant.bitBoxes().size(), 9u);
        ASSERT_EQ(assistant.fieldLists().size(), 3u);
        EXPECT_GT(assistant.Panel_Bity->verticalScrollBar()->maximum(), 0);

        // The ninth box is the second row for bit 6. Ticking it sets 0x40, and the first row for
        // bit 6 ticks with it.
        assistant.bitBoxes()[8]->click();  // the twelfth row: bit 6
        EXPECT_EQ(text(assistant.byteFields()[119]), "40");
        EXPECT_TRUE(assistant.bitBoxes()[6]->isChecked());
        // "01 Jeden" in the third list sets the low half: 0x40 → 0x41. The first list also covers
        // the low half, so it moves to the same item.
        choose(*assistant.fieldLists()[2], 0);  // the third drop-down: the low half again
        EXPECT_EQ(text(assistant.byteFields()[119]), "41");
        EXPECT_EQ(assistant.fieldLists()[0]->currentIndex(), 0);
        // Down from the last byte wraps to byte 0. Byte 0 is undescribed in the file, so it shows
        // no rows.
        pressKey(*assistant.byteFields()[119], Qt::Key_Down);
        EXPECT_EQ(assistant.selectedByte(), 0u);
        EXPECT_TRUE(assistant.bitBoxes().empty());
        // 236 zeros followed by "0041": byte 119, the last one, is 0x41.
        EXPECT_EQ(text(assistant.Edit), std::string(236, '0') + "0041");
    });
}

TEST_F(CodingAssistantTest, EmptyCodingHasNoBytes) {
    // A first showing fills the bit panel, so the next test can check that nothing of it is left.
    whileOpen(QStringLiteral("00"), [&] { EXPECT_EQ(assistant.bitBoxes().size(), 8u); });
    whileOpen({}, [&] {
        EXPECT_EQ(text(assistant.Label1), "0 bajtów");
        EXPECT_TRUE(assistant.byteFields().empty());
        EXPECT_TRUE(assistant.Panel_Bity->widget()->findChildren<QWidget*>().isEmpty())
            << "no rows left from the showing before";
        // The file describes byte 0, but this coding has no byte 0, so no rows appear.
        load(files.write("opis.lc", "LC,0,0,A\n"));
        EXPECT_TRUE(assistant.bitBoxes().empty());
        assistant.B_OK->click();
    });
    // "Ok" writes the empty coding back.
    EXPECT_EQ(entry.text().toStdString(), "");
}

// The demo gateway's default file is found by its part number and its
// 8 bytes; the edited coding goes back to the coding screen and is sent.
TEST(CodingAssistantDemoTest, UnitsDefaultFileDescribesTheDemoCoding) {
    // Only CAN is used, to reach unit 19, whose demo coding is eight bytes long.
    ScreenProgram program(test::ProgramSetup{.connectionWay = "Tylko CAN"});
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.connectTo("19"));
    auto& screen = program.screen<TForm_Kodowanie2>(ScreenRole::CodingKwp2000);
    auto& assistant = program.screen<TForm_Pomocnik>(ScreenRole::CodingAssistant);
    program.whileOpen(*program.menu().B_ZAAWANS3, screen, [&] {
        ASSERT_EQ(screen.E_KODOWANIE->text().toStdString(), "0F01010200000000");
        // Queued before B_POMOCNIK is clicked. The click keeps the assistant open until "Ok"
        // closes it, and only then is the coding checked.
        QTimer::singleShot(1, [&] {
            ASSERT_TRUE(waitUntil([&] { return assistant.isVisible(); }));
            EXPECT_EQ(text(assistant.L_PLIK), "Plik: 1K0907530AD8byte.lc");
            ASSERT_EQ(assistant.bitBoxes().size(), 8u);
            EXPECT_EQ(assistant.bitBoxes()[0]->text().toStdString(),
                      "Sterownik silnika zamontowany");
            // Byte 0 is 0x0F, so bit 3 is set.
            EXPECT_TRUE(assistant.bitBoxes()[3]->isChecked());
            // Three steps down reach byte 3, which is 0x02: its low half is 02 and its high half
            // 00.
            for (int step = 0; step < 3; ++step)
                pressKey(*assistant.byteFields()[assistant.selectedByte()], Qt::Key_Down);
            const auto lists = assistant.fieldLists();
            ASSERT_EQ(lists.size(), 2u);
            EXPECT_EQ(lists[0]->currentText().toStdString(), "02 Nadwozie hatchback 5-drzwiowe");
            EXPECT_EQ(lists[1]->currentText().toStdString(), "00 Wersja na rynek europejski");
            // The third item of the high half turns 0x02 into 0x22, which gives
            // "0F01012200000000".
            choose(*lists[1], 2);
            assistant.B_OK->click();
        });
        screen.B_POMOCNIK->click();
        EXPECT_EQ(screen.E_KODOWANIE->text().toStdString(), "0F01012200000000");
        // The edited coding is sent from the coding screen. The unit's answer comes as a message.
        screen.B_KODOWANIE->click();
        ASSERT_TRUE(waitUntil([&] { return !program.messages.requests.empty(); }));
        EXPECT_EQ(program.messages.requests[0].text.toStdString(),
                  "Nowa wartość kodowania została przyjęta przez sterownik!");
    });
    program.leaveMenu();
}

}  // namespace
}  // namespace hd
