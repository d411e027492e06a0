#pragma once
// The adaptation of the connected unit: the channel chosen in the block
// choice is read over and over, with its current value and up to four
// measuring values; a new value is tested and, once the unit has accepted the
// test, stored after a question. On KW1281 units the test repeats while it
// stands, as the session thread keeps sending it.

#include <QLabel>
#include <filesystem>
#include <optional>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/number_entry.h"
#include "screens/kit/returning_screen.h"
#include "screens/kit/screen_fields.h"
#include "screens/kit/value_columns.h"
#include "screens/kit/value_rows.h"
#include "shell/activity_light.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_Adaptacje : public ReturningScreen, public UnitHeader, public ValueColumns {
public:
    TForm_Adaptacje();

    QLabel* L_NUMER;
    QLabel* P_NUMER;
    NumberEntry* E_KANAL;
    ShapeButton* B_DOWN;
    ShapeButton* B_UP;
    ShapeButton* B_KANAL;
    QLabel* L_AKTUALNA;
    QLabel* P_AKTUALNA;
    QLabel* L_NOWA;
    NumberEntry* E_NOWA;
    ShapeButton* B_TEST;
    ShapeButton* B_ZAPIS;
    QLabel* L_UWAGA;
    ShapeButton* B_POWROT;

    // The channel the next showing reads, chosen in the block choice.
    void chooseChannel(uint8_t channel) { chosenChannel_ = channel; }

    // DispatchTarget
    void handleEvent(uint8_t code, const EventResults& results) override;
    ActivityLight* activityLight() override { return SC_STATUS; }

protected:
    void FormShow() override;
    void FormClose() override;

private:
    // A test asked for: its verdicts count only for this value on this channel.
    struct AskedTest {
        uint8_t channel;
        uint16_t value;
        bool operator==(const AskedTest&) const = default;
    };

    void applyLayout();
    void B_KANALClick();
    void stepChannel(int by);
    void E_KANALChange();
    void E_NOWAChange();
    void B_TESTClick();
    void B_ZAPISClick();
    void B_POWROTClick() override;
    // Requests carry the channel the screen shows, never the one being typed.
    void writeRequest(uint16_t kw1281, uint16_t kwp2000, uint16_t newValue = 0) const;
    // The new value typed; nothing, after the message, when the field is empty.
    std::optional<uint16_t> typedNewValue();
    // Nothing tested so far is storable.
    void forgetTest();
    void testAccepted(const EventResults& results);
    void testRefused(const EventResults& results);
    void kw1281ChannelRefused(uint8_t channel);
    void kwp2000ChannelRefused(const EventResults& results);
    void showChannel(const EventResults& results);
    QString describe(size_t column, const MeasuredValue& value, uint8_t channel) const;

    ShownValueTexts shownTexts_;
    std::optional<std::filesystem::path> labelFile_;  // the unit's ".adp" file
    uint8_t chosenChannel_ = 0;
    // The channel of every request, shown in P_NUMER; it changes only on
    // showing and with "Przejdź do kanału" or the arrows.
    uint8_t channel_ = 0;
    // The unit refused the channel: nothing is tested until one is read.
    bool channelRefused_ = false;
    std::optional<AskedTest> askedTest_;
    bool valueEdited_ = false;
    // A KW1281 unit that refused channel 0 takes a value stored without a test.
    bool storeWithoutTest_ = false;
    uint32_t valueBlinks_ = 0;
    uint32_t testBlinks_ = 0;
};

}  // namespace hd
