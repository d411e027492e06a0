/*
 * Runs the small dialog that asks for a block number or an adaptation channel and then opens the
 * matching screen. Showing sets the heading and OK caption for the mode given by setChoiceMode,
 * then clamps the entry to the current protocol's limits. OK either hands the channel to the
 * adaptation screen, or stores the block number in the session and the mode on both block screens.
 * It then picks the screen role, starts OpenTimer and closes the dialog. The timer's timeout opens
 * the chosen screen modally, so the screen opens only after the dialog has closed.
 */
#include "screens/block_choice_dialog.h"

#include <algorithm>

#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "record/block_numbers.h"
#include "screens/adaptation_screen.h"
#include "screens/block_screen.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QColor kGradientBottom(206, 214, 224);
const QColor kText(24, 32, 44);

// The 800 x 600 design.
constexpr DialogDesign kDesign{
    .client = {360, 170},
    .heading = {0, 14, 360, 24, 13},
    .ok = {40, 110, 168, 38, 11},
    .cancel = {220, 110, 100, 38, 11},
};
constexpr ControlPlacement kEntry{130, 56, 100, 36, 16};

}  // namespace

TForm_WyborBloku::TForm_WyborBloku()
    : SmallDialogOf(QStringLiteral("Form_WyborBloku"), QStringLiteral("Wybór bloku"), {},
                    DialogLook{.fillBottom = kGradientBottom, .heading = kText}),
      E_BLOK(new NumberEntry(QStringLiteral("E_BLOK"), this)),
      B_EXIT(B_ANULUJ),
      OpenTimer(makeScreenTimer(QStringLiteral("OpenTimer"), this)) {
    B_EXIT->setObjectName(QStringLiteral("B_EXIT"));
    B_EXIT->setText(QStringLiteral("Zamknij"));
    E_BLOK->setNumber(1);
    // Pressing Enter in the entry acts like clicking OK.
    connect(E_BLOK, &QLineEdit::returnPressed, B_OK, &QAbstractButton::click);
    connect(OpenTimer, &QTimer::timeout, this, &TForm_WyborBloku::openChosenScreen);
}

void TForm_WyborBloku::FormShow() {
    layoutFrame(kDesign);
    placeScaled(*E_BLOK, kEntry);
    B_OK->setFace(screenPicture(slot::kChannelButton));
    B_EXIT->setFace(screenPicture(slot::kBlockChoiceLeave));
    const bool channel = mode_ == BlockChoiceMode::Adaptation;
    switch (mode_) {
        case BlockChoiceMode::MeasuringBlocks:
            Label1->setText(QStringLiteral("Wybór bloku dla parametrów"));
            break;
        case BlockChoiceMode::BasicSetting:
            Label1->setText(QStringLiteral("Wybór bloku dla nastaw podst."));
            break;
        case BlockChoiceMode::Adaptation:
            Label1->setText(QStringLiteral("Wybór kanału dla adaptacji"));
            break;
    }
    B_OK->setText(channel ? QStringLiteral("Przejdź do kanału")
                          : QStringLiteral("Przejdź do bloku"));
    // The entry may hold what was typed for a unit of another protocol.
    const BlockLimits limits = blockLimits(sessionContext().companions().protocolKind);
    E_BLOK->setLimits(limits.lowest, limits.highest);
    // The limits come from the protocol now connected. A number kept from an earlier unit is
    // pulled into range: one above the new highest becomes the highest.
    E_BLOK->setNumber(std::clamp(E_BLOK->number(1), limits.lowest, limits.highest));
    E_BLOK->setFocus();
    E_BLOK->selectAll();
}

void TForm_WyborBloku::B_OKClick() {
    SessionContext& context = sessionContext();
    const int entry = E_BLOK->number(1);
    // In adaptation mode the session's block number and the block screens' modes are left
    // untouched.
    if (mode_ == BlockChoiceMode::Adaptation) {
        if (auto* adaptation =
                findScreen<TForm_Adaptacje>(context.screens(), ScreenRole::Adaptation))
            adaptation->chooseChannel(static_cast<uint8_t>(entry));
        chosen_ = ScreenRole::Adaptation;
    } else {
        context.session().blockNumber = entry;
        const BlockMode mode = mode_ == BlockChoiceMode::MeasuringBlocks
                                   ? BlockMode::MeasuringValues
                                   : BlockMode::BasicSettings;
        // Both block screens get the mode, because the one that opens may later lead to the other.
        for (const ScreenRole role : {ScreenRole::MeasuringBlocks4, ScreenRole::MeasuringBlocks10})
            if (BlockScreen* screen = findBlockScreen(role)) screen->setMode(mode);
        // An entry of 0 or below opens the 10-value block 0 screen. For example, 0 opens
        // MeasuringBlocks10 and 5 opens MeasuringBlocks4.
        chosen_ = entry <= 0 ? ScreenRole::MeasuringBlocks10 : ScreenRole::MeasuringBlocks4;
    }
    // The timer is started before the dialog closes, and openChosenScreen runs on its timeout.
    OpenTimer->start();
    close();
}

// chosen_ is the role set by the last OK click.
void TForm_WyborBloku::openChosenScreen() {
    sessionContext().screens().showModal(chosen_);
}

}  // namespace hd
