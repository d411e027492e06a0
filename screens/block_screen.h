#pragma once
// What the two measuring-block screens share: the block entry with its arrow
// and "Przejdź do bloku", the switch between measuring values and basic
// settings, the recording button, the link lamp and leaving. Both screens
// follow one block number (DiagSession::blockNumber) and one mode; the
// reading loop of the session thread runs while either of them is shown.

#include <QLabel>
#include <QTimer>
#include <cstdint>

#include "dispatch/dispatch_targets.h"
#include "record/session_codes.h"
#include "screens/kit/number_entry.h"
#include "screens/kit/returning_screen.h"
#include "shell/activity_light.h"
#include "shell/screen_set.h"
#include "shell/shape_button.h"

namespace hd {

// The screens' tag.
enum class BlockMode { BasicSettings = 0, MeasuringValues = 1 };

class BlockScreen : public BackButtonScreen<> {
public:
    QLabel* L_PARAM_NAST;
    QLabel* L_BLOK;
    NumberEntry* E_BLOK;
    ShapeButton* B_UP;
    ShapeButton* B_BLOK;
    ShapeButton* B_PARAM_NASTAWY;
    ShapeButton* B_ZAPISUJ;
    QLabel* L_ZAPIS;
    ActivityLight* SC_STATUS;
    ShapeButton* B_POWROT;
    // Closes the screen from the event loop when the other block screen opens.
    QTimer* CloseTimer;

    ~BlockScreen() override;

    BlockMode mode() const { return mode_; }
    // The block choice sets the mode of both screens before it opens one.
    void setMode(BlockMode mode);

    // DispatchTarget
    ActivityLight* activityLight() override { return SC_STATUS; }
    // The reading starts again on the new link, of the block and mode shown.
    void restartAfterResume() override { startReading(); }

protected:
    // `entryFallback`: the block a non-number in the entry stands for.
    BlockScreen(const QString& objectName, const QString& title, ScreenRole otherScreen,
                int entryFallback);

    // Lays out the frame, the title, the lamp and the bar of buttons along
    // the bottom (the 4-field screen adds its "down" arrow there).
    void layoutBar(int backgroundSlot);
    // The entry's lowest block: the 10-field screen allows block 0 everywhere.
    virtual int lowestBlock(ProtocolKind protocol) const;

    // The first steps of showing: clears channelNotSupported and mayClose,
    // shows the block number and the recording's state.
    void prepareShow();
    // Fills blockRequest byte 1 and writes the request that starts the
    // reading of the mode.
    void startReading();
    // "Przejdź do bloku": the request that changes the block (or starts the
    // reading afresh after a refusal), then the wait for the next event;
    // false when the screen has been left meanwhile.
    bool requestBlock();
    void stepBlock(int by);
    // Fills blockRequest byte 1, writes the request of the protocol family
    // and runs the event loop until the next event.
    void requestAndWait(uint16_t kw1281, uint16_t kwp2000);
    // Sets the mode on both screens, then requests as above.
    void switchMode(BlockMode mode, uint16_t kw1281, uint16_t kwp2000);
    // The questions before a switch; true on "Tak".
    static bool confirmBasicSettings();
    static bool confirmMeasuringValues();
    // The block number in the entry and in "Numer bloku: ".
    void showBlockNumber();
    ProtocolKind protocol() const;
    bool otherScreenShown() const;
    // Whether this screen writes the answers into a running recording: the
    // one on top does, when both are shown.
    bool recordsAnswers() const;
    // "Zapisuj" or "Stop" with its face, and "Trwa zapis ...".
    void showRecordingState();
    // Blinks the lamp for a value event (a counter of its own, not that of the keep-alive).
    void blinkForValues();

    // "PARAMETRY" in black or "NASTAWY PODSTAWOWE" in red.
    void showTitle();
    // The title and the mode button, by mode and protocol.
    virtual void showMode() = 0;
    // "Przejdź do bloku" pressed; the wait is over.
    virtual void B_BLOKClick() = 0;
    virtual void B_PARAM_NASTAWYClick() = 0;
    // The request that leaves the reading on KWP2000 and CAN units.
    virtual uint16_t kwp2000LeaveRequest() const = 0;

    void FormClose() override;

private:
    void B_POWROTClick() override;
    void B_ZAPISUJClick();
    void E_BLOKChange();
    void closeFromTimer();

    ScreenRole otherScreen_;
    int entryFallback_;
    BlockMode mode_ = BlockMode::MeasuringValues;
    uint32_t valueBlinks_ = 0;
};

// The events of the reading loops: values read, and blocks the unit refused.
bool isBlockValueEvent(uint8_t code);
bool isBlockRefusal(uint8_t code);

// A label on a light plate, where black and red text read on the dark screen.
QLabel* makePlate(const QString& objectName, QWidget* parent);

// The block screen of `role` when it exists.
BlockScreen* findBlockScreen(ScreenRole role);

}  // namespace hd
