#pragma once
// The pictures of all backgrounds and buttons for one window size, supplied by
// the screen resource library of that size (Res800, Res1024, Res1280).

#include <QPixmap>

namespace hd {

// Slot numbers; slots 1, 2, 33 and 35 are not used.
namespace slot {
inline constexpr int kMainBackground = 0;  // also the slow-code choice screen
inline constexpr int kScanBackground = 3;
inline constexpr int kSmallScreenBackground = 4;
inline constexpr int kFaultCodesBackground = 5;
inline constexpr int kBlocks10Background = 6;
inline constexpr int kBlocks4Background = 7;
inline constexpr int kBlocks4WithoutChart1Background = 8;  // 9, 10, 11: rows 2, 3, 4
inline constexpr int kFunctionMenuBackground = 12;
inline constexpr int kStatusBackground = 13;
inline constexpr int kIdentificationBackground = 14;
inline constexpr int kSlowCodesBackground = 15;
inline constexpr int kHelpBackground = 16;
inline constexpr int kArrowUp = 17;
inline constexpr int kArrowDown = 18;
inline constexpr int kStatusClose = 19;
inline constexpr int kBlockChoiceLeave = 20;
inline constexpr int kSlowCodesPrint = 21;
inline constexpr int kFaultCodesPrint = 22;
inline constexpr int kSlowCodesSave = 23;
inline constexpr int kFaultCodesSave = 24;
inline constexpr int kRecordIdle = 25;
inline constexpr int kRecordActive = 26;
inline constexpr int kSmallButton = 27;
inline constexpr int kLargeButton = 28;
inline constexpr int kConnectButton = 29;
inline constexpr int kControlUnitButton = 30;
inline constexpr int kDialogButton = 31;
inline constexpr int kFunctionButton = 32;
inline constexpr int kChannelButton = 34;
inline constexpr int kOptionsButton = 36;
inline constexpr int kSettingsDialogButton = 37;
inline constexpr int kScanButton = 38;
inline constexpr int kHelpButton = 39;
inline constexpr int kCount = 40;
}  // namespace slot

class ScreenResourceSet {
public:
    virtual ~ScreenResourceSet() = default;
    // The picture of a slot (0 to 39), made on first use and kept until the set
    // is deleted; a null picture for the unused slots and any other number.
    virtual const QPixmap& picture(int slot) = 0;
};

// The plain functions each library exports, by the names in kWindowSizes.
using CreateScreenResourceSet = ScreenResourceSet* (*)();
using DeleteScreenResourceSet = void (*)(ScreenResourceSet*);

}  // namespace hd
