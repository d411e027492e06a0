#pragma once
// The block number dialog: asks for a measuring block (measuring values or
// basic settings) or an adaptation channel, then opens the screen that shows
// it. The screen opens from the dialog's 1 ms timer, once the dialog is gone.

#include <QTimer>

#include "screens/kit/number_entry.h"
#include "screens/kit/small_dialog.h"
#include "shell/screen_set.h"

namespace hd {

class TForm_WyborBloku : public SmallDialogOf<BlockChoiceTarget> {
public:
    TForm_WyborBloku();

    NumberEntry* E_BLOK;
    // Closes the dialog: the frame's leaving button.
    ShapeButton* const B_EXIT;
    QTimer* OpenTimer;

    BlockChoiceMode choiceMode() const { return mode_; }

    // BlockChoiceTarget
    void setChoiceMode(BlockChoiceMode mode) override { mode_ = mode; }
    void resetBlockNumber() override { E_BLOK->setNumber(1); }

protected:
    void FormShow() override;
    void B_OKClick() override;

private:
    void openChosenScreen();

    BlockChoiceMode mode_ = BlockChoiceMode::MeasuringBlocks;
    ScreenRole chosen_ = ScreenRole::MeasuringBlocks4;
};

}  // namespace hd
