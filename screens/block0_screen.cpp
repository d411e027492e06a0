/*
 * Shows the ten raw values of block 0 in two rows of five coloured labels, each above a numbered
 * caption. Showing lays out the bar and labels, clears old values and starts the reading unless
 * the 4-field screen is already shown, since that screen's loop is then running. Value events with
 * more than four values fill the labels and, while recording, add a raw sample. Refusals disable
 * the mode button. Going to a block above 0 hands the block to a visible 4-field screen and closes
 * this one from its timer, or else opens the 4-field screen modally.
 */
#include "screens/block0_screen.h"

#include "config/global_settings.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "screens/kit/block_recorder.h"
#include "screens/kit/screen_fields.h"
#include "screens/measuring_blocks_screen.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// One colour per value, in value order: index 0 colours value "1" and index 9 colours value "10".
const std::array<QColor, TForm_Parametry10::kValues> kValueColours{
    QColor(255, 0, 0),   QColor(0, 0, 255),
    Qt::black,           QColor(128, 0, 0),
    QColor(0, 128, 0),   QColor(255, 255, 0),
    QColor(0, 255, 255), QColor(255, 0, 255),
    QColor(0, 255, 0),   Qt::white};

// The 800 x 600 design: two rows of five values, each above its caption.
constexpr int kColumns = 5;
constexpr int kFirstLeft = 40;
constexpr int kPitch = 146;
constexpr int kValueWidth = 138;
constexpr std::array kValueTops{140, 314};
constexpr int kValueHeight = 72;
constexpr int kValueFontLimit = 42;
// Indices 0 to 4 fill the first row and 5 to 9 the second. For example, index 7 gives column 2 and
// row 1, so it sits at left 40 + 2 * 146 = 332 and top 314. kValueTops has two rows, so the index
// must stay below 10.
ControlPlacement valuePlacement(size_t index) {
    const int column = static_cast<int>(index) % kColumns;
    const int top = kValueTops[index / kColumns];
    return {kFirstLeft + column * kPitch, top, kValueWidth, kValueHeight, kValueFontLimit};
}

// Each panel frames a value together with its caption: 4 px wider on each side, starting 8 px
// above, and 112 px high in all. The caption ends at top + 72 + 4 + 22 = top + 98, which is inside
// the panel's end at top + 104.
std::vector<QRect> valuePanels() {
    std::vector<QRect> panels;
    for (size_t i = 0; i < TForm_Parametry10::kValues; ++i) {
        const ControlPlacement value = valuePlacement(i);
        panels.emplace_back(value.left - 4, value.top - 8, kValueWidth + 8, kValueHeight + 40);
    }
    return panels;
}

}  // namespace

TForm_Parametry10::TForm_Parametry10()
    : BlockScreen(QStringLiteral("Form_Parametry10"), QStringLiteral("Parametry - blok 0"),
                  ScreenRole::MeasuringBlocks4, 0) {
    for (size_t i = 0; i < kValues; ++i) {
        const QString number = QString::number(i + 1);
        // Value i carries the caption text i + 1 and its own colour from kValueColours.
        L_Wart[i] = new ValueLabel(QStringLiteral("L_Wart") + number, kValueColours[i], Panel);
        L_Wart[i]->setAlignment(Qt::AlignCenter);
        Label[i] = makeLabel(QStringLiteral("Label") + number, number, Panel,
                             {.colour = kLabelColour, .alignment = Qt::AlignCenter});
    }
    setGroupPanels(valuePanels());
    L_BLOK->setText(QStringLiteral("Numer bloku: 0"));
}

void TForm_Parametry10::applyLayout() {
    layoutBar(slot::kBlocks10Background);
    for (size_t i = 0; i < kValues; ++i) {
        const ControlPlacement value = valuePlacement(i);
        placeScaled(*L_Wart[i], value);
        // The caption sits 4 px below its value, is 22 px high and has a font limit of 12.
        placeScaled(*Label[i], {value.left, value.top + kValueHeight + 4, kValueWidth, 22, 12});
    }
}

void TForm_Parametry10::FormShow() {
    prepareShow();
    applyLayout();
    // Values left from an earlier showing are cleared before the first answer arrives.
    clearValues();
    showMode();
    // Opened over the 4-field screen, the reading of block 0 runs already.
    if (!otherScreenShown()) startReading();
    setVisibleFlag(true);
}

void TForm_Parametry10::showMode() {
    showTitle();
    // The caption names the mode the button switches to, not the one now shown.
    B_PARAM_NASTAWY->setText(mode() == BlockMode::MeasuringValues
                                 ? QStringLiteral("Przejdź do nastaw podst.")
                                 : QStringLiteral("Przejdź do parametrów"));
}

void TForm_Parametry10::clearValues() {
    for (ValueLabel* value : L_Wart)
        value->clear();
}

// requestBlock returns false when this screen was closed while waiting for the answer. A block of
// 0 or below keeps this screen open. Any higher block is handed to the 4-field screen.
void TForm_Parametry10::B_BLOKClick() {
    if (!requestBlock()) return;
    clearValues();
    showBlockNumber();
    if (sessionContext().session().blockNumber <= 0) return;
    auto* blocks4 =
        findScreen<TForm_Parametry4>(sessionContext().screens(), ScreenRole::MeasuringBlocks4);
    if (blocks4 && blocks4->visibleFlag()) {
        // It lies beneath, reading the same loop: it takes the new block over.
        blocks4->takeOverBlock();
        // This screen then closes from CloseTimer rather than directly.
        CloseTimer->start();
    } else {
        sessionContext().screens().showModal(ScreenRole::MeasuringBlocks4);
    }
}

void TForm_Parametry10::B_PARAM_NASTAWYClick() {
    // The refusal mark is read before it is cleared. When it is set, the previous loop has ended,
    // so the new mode is started afresh instead of being switched from the running one.
    const bool afresh = globalSettings.channelNotSupported != 0;
    if (mode() == BlockMode::MeasuringValues) {
        if (!confirmBasicSettings()) return;
        globalSettings.channelNotSupported = 0;
        switchMode(BlockMode::BasicSettings,
                   afresh ? Kw1281ReadBasicSetting : Kw1281StartBasicSetting,
                   afresh ? Kwp2000StartBasicSetting : Kwp2000BlockToBasicSetting);
    } else {
        if (!confirmMeasuringValues()) return;
        globalSettings.channelNotSupported = 0;
        switchMode(BlockMode::MeasuringValues, afresh ? Kw1281ReadBlock : Kw1281StartBlock,
                   afresh ? Kwp2000ReadBlock : Kwp2000BasicSettingToBlock);
    }
    clearValues();
}

void TForm_Parametry10::handleEvent(uint8_t code, const EventResults& results) {
    // Answers of four or fewer values leave the labels unchanged.
    if (isBlockValueEvent(code) && results.values.size() > 4) showValues(results);
    // The button stays disabled until prepareShow or requestBlock enables it again.
    if (isBlockRefusal(code)) B_PARAM_NASTAWY->setEnabled(false);
}

void TForm_Parametry10::showValues(const EventResults& results) {
    blinkForValues();
    const int limit = scaledToWindow(kValueFontLimit);
    // At most ten values are shown and any extra ones are ignored. Labels beyond a shorter answer
    // keep their previous text.
    const size_t shown = std::min(results.values.size(), kValues);
    std::vector<std::string> recorded;
    for (size_t i = 0; i < shown; ++i) {
        recorded.push_back(results.values[i].valueText);
        L_Wart[i]->setText(QString::fromStdString(recorded.back()));
        L_Wart[i]->fitText(limit);
    }
    // The recorded sample holds exactly the texts shown, in label order.
    if (recordsAnswers()) blockRecorder().addRawSample(recorded);
}

}  // namespace hd
