// The control unit selection against the demo vehicle: the list, the typed
// address and its errors, the link of the first attempt, closing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "scan/scan_screen.h"
#include "screen_program.h"

namespace hd {
namespace {

using test::ScreenProgram;

// Sends only a Return key press, no release, straight to the field with sendEvent, so the field's
// handler has run before this returns.
void pressEnter(QWidget& field) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&field, &press);
}

TEST(SelectionScreenTest, ListsEveryKnownUnitAndOpensOnAutodetection) {
    ScreenProgram program;
    TForm_Fast& selection = program.selection();
    // Item 5 is chosen before the screen opens so that the check on item 0 below shows that
    // opening resets the list to autodetection.
    selection.CB_STEROWNIKI->setCurrentIndex(5);
    program.openSelection();
    ASSERT_EQ(selection.CB_STEROWNIKI->count(), 100);
    EXPECT_EQ(selection.CB_STEROWNIKI->currentIndex(), 0);
    EXPECT_EQ(selection.CB_STEROWNIKI->itemText(0).toStdString(), "00 - Autodetekcja sterowników");
    EXPECT_EQ(selection.CB_STEROWNIKI->maxVisibleItems(), 12);
    // Focus on the address field is waited for rather than checked at once, since the screen may
    // give it only after events are processed.
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == selection.E_ADRES; }));

    // Item 00 and "Autotest" open the vehicle scan in its two modes.
    auto& scan = program.screen<TForm_Autodetekcja>(ScreenRole::VehicleScan);
    // Each of the two buttons opens the scan screen in its own mode, and its back button leaves it
    // again, so neither reaches the function menu or raises a message box.
    for (const auto& [button, mode] : {std::pair{selection.B_POLACZ1, ScanMode::Detection},
                                       std::pair{selection.B_AUTOTEST, ScanMode::Autotest}}) {
        button->click();
        EXPECT_TRUE(scan.isVisible());
        EXPECT_EQ(scan.scanMode(), mode);
        scan.B_POWROT->click();
    }
    EXPECT_FALSE(program.menu().isVisible());
    EXPECT_TRUE(program.messages.requests.empty());

    // The last of the 100 items is unit 9A; connecting through it opens the menu with 0x9A as the
    // session address.
    const int lastItem = selection.CB_STEROWNIKI->count() - 1;
    EXPECT_EQ(selection.CB_STEROWNIKI->itemText(lastItem).left(5).toStdString(), "9A - ");
    selection.CB_STEROWNIKI->setCurrentIndex(lastItem);
    selection.B_POLACZ1->click();
    EXPECT_TRUE(program.menu().isVisible());
    EXPECT_EQ(program.context().session().controlUnitAddress, 0x9A);
    program.leaveMenu();

    // A plain close() leaves the screen shown; only its back button hides it.
    selection.close();
    EXPECT_TRUE(selection.isVisible()) << "only \"Powrót\" closes it";
    selection.B_POWROT->click();
    EXPECT_FALSE(selection.isVisible());
}

// Each case gives the connection way, the text typed, whether Enter or the button sends it, and
// the expected address and kLineFirst. For example "0" becomes 0x01, "100" and " 1FF " become
// 0xFF, and under "Tylko KWP" 0x7F gives kLineFirst 1 while 0x80 gives 0.
TEST(SelectionScreenTest, TypedAddressIsClampedAndChoosesTheLinkOfTheFirstAttempt) {
    struct Case {
        const char* way;
        const char* typed;  // nullptr: the "Silnik" button
        bool enter;
        uint8_t address;
        uint8_t kLineFirst;
    };
    const Case cases[] = {
        {"Tylko KWP", "0", false, 0x01, 1},     {"Tylko KWP", "100", true, 0xFF, 0},
        {"Tylko KWP", nullptr, false, 0x01, 1}, {"Tylko KWP", "7f", true, 0x7F, 1},
        {"Tylko KWP", "80", false, 0x80, 0},    {"Tylko CAN", "01", true, 0x01, 0},
        {"CAN i KWP", " 1FF ", false, 0xFF, 0},
    };
    ScreenProgram program;
    TForm_Fast& selection = program.selection();
    program.openSelection();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.way << " " << (c.typed ? c.typed : "Silnik"));
        // The way is set again in the settings for each case, since kLineFirst depends on both the
        // way and the address.
        applyConnectionWay(c.way, globalSettings);
        if (!c.typed) {
            selection.B_SILNIK->click();
        } else {
            selection.E_ADRES->setText(QString::fromLatin1(c.typed));
            if (c.enter)
                pressEnter(*selection.E_ADRES);
            else
                selection.B_POLACZ2->click();
        }
        ASSERT_TRUE(program.menu().isVisible());
        EXPECT_EQ(program.context().session().controlUnitAddress, c.address);
        EXPECT_EQ(globalSettings.kLineFirst, c.kLineFirst);
        // For the "Silnik" case the field is expected empty because the previous case cleared it.
        EXPECT_EQ(selection.E_ADRES->text().toStdString(), c.typed ? c.typed : "")
            << "the text stays as typed";
        program.leaveMenu();
        selection.E_ADRES->clear();
    }
    EXPECT_TRUE(program.messages.requests.empty());
}

TEST(SelectionScreenTest, EntryThatIsNoAddressIsRefused) {
    ScreenProgram program;
    TForm_Fast& selection = program.selection();
    program.openSelection();
    // The preset address must survive all three refused entries: an empty field, "1G" and a lone
    // blank.
    program.context().session().controlUnitAddress = 0x42;
    selection.B_POLACZ2->click();
    selection.E_ADRES->setText(QStringLiteral("1G"));
    pressEnter(*selection.E_ADRES);
    selection.E_ADRES->setText(QStringLiteral(" "));
    selection.B_POLACZ2->click();
    EXPECT_FALSE(program.menu().isVisible());
    EXPECT_EQ(program.context().session().controlUnitAddress, 0x42);
    const auto& shown = program.messages.requests;
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text.toStdString(), "Należy wpisać wartość adresu!");
    EXPECT_EQ(shown[1].text.toStdString(),
              "„1G” nie jest adresem szesnastkowym. Należy wpisać adres sterownika cyframi 0-9 "
              "i literami A-F, od 1 do FF.");
    // Only the first two texts are checked; all three messages share the caption and the critical
    // icon.
    for (const MessageRequest& message : shown) {
        EXPECT_EQ(message.caption.toStdString(), "Harmodyne");
        EXPECT_EQ(message.icon, QMessageBox::Critical);
    }
}

TEST(SelectionScreenTest, HexadecimalEntries) {
    // Surrounding spaces are trimmed, and a value too large for 32 bits gives UINT32_MAX instead
    // of a refusal, so it is still above FF. Prefixes, signs, inner spaces, an empty entry and
    // non-hex letters give no value.
    EXPECT_EQ(parseHexAddress(QStringLiteral("0")), 0u);
    EXPECT_EQ(parseHexAddress(QStringLiteral("aB")), 0xABu);
    EXPECT_EQ(parseHexAddress(QStringLiteral(" 17 ")), 0x17u);
    EXPECT_EQ(parseHexAddress(QStringLiteral("123456789ABCDEF")), UINT32_MAX) << "still above FF";
    for (const char* refused : {"", " ", "0x10", "-1", "+1", "1 0", "ż"})
        EXPECT_EQ(parseHexAddress(QString::fromUtf8(refused)), std::nullopt) << refused;
}

}  // namespace
}  // namespace hd
