/*
 * Shows one measuring block in four rows, each with a value, unit, description and chart, and
 * drives the switch between measuring values and basic settings. FormShow lays the screen out,
 * empties the charts and texts, shows the mode, starts reading and looks up the label file. Each
 * answer then reaches handleEvent, which passes the values through showBlock to showRow,
 * describeRow and widenRow. samples_ is the chart position that all rows share, and widened_ marks
 * the rows whose chart gave way to a wide text value. restartRows and placeRows reset both
 * whenever the block or the mode changes.
 */
#include "screens/measuring_blocks_screen.h"

#include "config/file_locations.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "screens/kit/block_recorder.h"
#include "screens/kit/screen_fields.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// Formula types of text values: 95 hides its row's chart; after either the
// block has no further rows.
constexpr uint8_t kTextType = 95;
constexpr uint8_t kHexType = 118;

// Shown in empty rows; describeRow also treats a description of "-" as not yet described.
const QString kDash = QStringLiteral("-");
const QColor kSwitchedOn(255, 0, 0);
const QColor kSwitchedOff(0, 128, 0);
// Rows 1 to 4: the values and their charts.
const std::array<QColor, TForm_Parametry4::kRows> kRowColours{
    QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 255, 0), QColor(0, 255, 0)};

// The 800 x 600 design; the rows lie one below the other.
constexpr int kFirstRowTop = 60;
// A row is 104 high on a 110 pitch, so the rows start at 60, 170, 280 and 390, with 6 pixels
// between them.
constexpr int kRowPitch = 110;
constexpr int kRowHeight = 104;
constexpr int kValueLeft = 40;
constexpr int kValueWidth = 252;      // 322 and 403 in the larger windows
constexpr int kWideValueWidth = 722;  // the full width: 924 and 1155
constexpr int kValueFontLimit = 42;   // 53 and 67
constexpr int kChartLeft = 300;
constexpr int kChartWidth = 460;
constexpr int kChartLabelFont = 7;
constexpr ControlPlacement kOnOff{344, 20, 160, 30, 13};
constexpr ControlPlacement kDown{150, 531, 40, 32, 9};

int rowTop(size_t row) {
    return kFirstRowTop + static_cast<int>(row) * kRowPitch;
}

// The value sits 20 below the row's top, beneath its description, and is 64 high. For row 0 it
// spans 80 to 144, which is where the unit label, placed at top + 84, begins.
ControlPlacement valuePlacement(size_t row, int width) {
    return {kValueLeft, rowTop(row) + 20, width, 64, kValueFontLimit};
}

std::vector<QRect> rowPanels() {
    std::vector<QRect> panels;
    for (size_t row = 0; row < TForm_Parametry4::kRows; ++row)
        panels.emplace_back(24, rowTop(row) - 4, 752, kRowHeight + 4);
    return panels;
}

// Builds one widget per row, named with a 1-based suffix such as "L_Wart1" to "L_Wart4". make
// receives the 0-based row so it can pick the row's colour.
template <class Widget>
std::array<Widget*, TForm_Parametry4::kRows> rowsOf(const char* name, QWidget* panel, auto make) {
    std::array<Widget*, TForm_Parametry4::kRows> row{};
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = make(QString::fromLatin1(name) + QString::number(i + 1), i, panel);
    return row;
}

}  // namespace

TForm_Parametry4::TForm_Parametry4()
    : BlockScreen(QStringLiteral("Form_Parametry4"), QStringLiteral("Parametry"),
                  ScreenRole::MeasuringBlocks10, 1),
      L_Wart(rowsOf<ValueLabel>("L_Wart", Panel,
                                [](const QString& name, size_t row, QWidget* parent) {
                                    return new ValueLabel(name, kRowColours[row], parent);
                                })),
      L_Jed(rowsOf<QLabel>("L_Jed", Panel,
                           [](const QString& name, size_t, QWidget* parent) {
                               return makeLabel(name, kDash, parent, {.colour = kLabelColour});
                           })),
      L_Opis(rowsOf<QLabel>("L_Opis", Panel,
                            [](const QString& name, size_t, QWidget* parent) {
                                return makeLabel(name, kDash, parent, {.colour = kHeadingColour});
                            })),
      Wykres(rowsOf<ValueChart>("Wykres", Panel,
                                [](const QString& name, size_t row, QWidget* parent) {
                                    return new ValueChart(name, kRowColours[row], parent);
                                })),
      L_ONOFF(makePlate(QStringLiteral("L_ONOFF"), Panel)),
      B_DOWN(new ShapeButton(QStringLiteral("B_DOWN"), {}, Panel)),
      shownTexts_(fileLocations().readOnlyFolder()) {
    setGroupPanels(rowPanels());
    L_ONOFF->hide();
    connect(B_DOWN, &QAbstractButton::clicked, this, [this] { stepBlock(-1); });
}

// Value labels are not placed here: their width depends on whether the row is widened, which
// placeRows resets.
void TForm_Parametry4::applyLayout() {
    layoutBar(slot::kBlocks4Background);
    placeButton(*B_DOWN, kDown, slot::kArrowDown);
    placeScaled(*L_ONOFF, kOnOff);
    for (size_t row = 0; row < kRows; ++row) {
        const int top = rowTop(row);
        placeScaled(*L_Opis[row], {kValueLeft, top, kValueWidth, 20, 10});
        placeScaled(*L_Jed[row], {kValueLeft, top + 84, kValueWidth, 20, 11});
        placeScaled(*Wykres[row], {kChartLeft, top, kChartWidth, kRowHeight, 9});
        Wykres[row]->setLabelPixels(fontPixels(scaledToWindow(kChartLabelFont)));
    }
    placeRows();
}

// Restores the background with all four charts and the normal value width. Clearing widened_ lets
// a text value widen its row again.
void TForm_Parametry4::placeRows() {
    Tlo->setPicture(screenPicture(slot::kBlocks4Background));
    for (size_t row = 0; row < kRows; ++row) {
        const ControlPlacement value = scaledToWindow(valuePlacement(row, kValueWidth));
        L_Wart[row]->setGeometry(value.left, value.top, value.width, value.height);
        Wykres[row]->show();
    }
    widened_ = {};
}

void TForm_Parametry4::FormShow() {
    prepareShow();
    if (BlockScreen* block0 = findBlockScreen(ScreenRole::MeasuringBlocks10);
        block0 && block0->visibleFlag())
        block0->CloseTimer->start();
    applyLayout();
    samples_ = 0;
    for (ValueChart* chart : Wykres)
        chart->clear();
    resetTexts();
    showMode();
    // On entering basic settings, the next press of the step button sends the start request rather
    // than resume, provided the unit reports state 2.
    if (mode() == BlockMode::BasicSettings) stepFlag_ = false;
    startReading();
    findLabelFile();
    setVisibleFlag(true);
}

// On KW1281 the button names the other mode. On other protocols it gets the step caption but stays
// hidden here until showBasicSettingState shows it.
void TForm_Parametry4::showMode() {
    const bool measuring = mode() == BlockMode::MeasuringValues;
    const bool kw1281 = protocol() == ProtocolKind::Kw1281;
    showTitle();
    if (kw1281)
        B_PARAM_NASTAWY->setText(measuring ? QStringLiteral("Przejdź do nastaw podst.")
                                           : QStringLiteral("Przejdź do parametrów"));
    else
        B_PARAM_NASTAWY->setText(QStringLiteral("Włącz/Wyłącz/Następny"));
    // KWP2000 units switch basic settings from the first reading on.
    B_PARAM_NASTAWY->setVisible(kw1281);
    L_ONOFF->hide();
}

// Tooltips are cleared too, so a hint from the previous block does not stay on a row.
void TForm_Parametry4::resetTexts() {
    for (size_t row = 0; row < kRows; ++row) {
        L_Wart[row]->clear();
        L_Jed[row]->setText(kDash);
        L_Opis[row]->setText(kDash);
        L_Wart[row]->setToolTip({});
        L_Opis[row]->setToolTip({});
    }
}

void TForm_Parametry4::restartRows() {
    samples_ = 0;
    for (ValueChart* chart : Wykres)
        chart->clear();
    resetTexts();
    placeRows();
    showBlockNumber();
}

// The label file is looked up by the part number shown in the function menu's panel; without that
// screen an empty part number is passed.
void TForm_Parametry4::findLabelFile() {
    SessionContext& context = sessionContext();
    const auto* menu = findScreen<FunctionMenuTarget>(context.screens(), ScreenRole::FunctionMenu);
    labels_.find(menu ? menu->panelText(MenuPanel::PartNumber).toStdString() : std::string(),
                 fileLocations().readOnlyFolder());
}

// A refused block request changes nothing. After a new block the rows restart, and block 0 brings
// up the 10-field screen modally.
void TForm_Parametry4::B_BLOKClick() {
    if (!requestBlock()) return;
    restartRows();
    findLabelFile();
    if (sessionContext().session().blockNumber == 0)
        sessionContext().screens().showModal(ScreenRole::MeasuringBlocks10);
}

void TForm_Parametry4::takeOverBlock() {
    restartRows();
    findLabelFile();
}

// Three cases: measuring values go to basic settings, KW1281 basic settings go back to measuring
// values, and on other protocols basic settings are stepped. A declined confirmation returns
// before the rows are restarted.
void TForm_Parametry4::B_PARAM_NASTAWYClick() {
    if (mode() == BlockMode::MeasuringValues) {
        if (!confirmBasicSettings()) return;
        switchMode(BlockMode::BasicSettings, Kw1281StartBasicSetting, Kwp2000BlockToBasicSetting);
    } else if (protocol() == ProtocolKind::Kw1281) {
        if (!confirmMeasuringValues()) return;
        switchMode(BlockMode::MeasuringValues, Kw1281StartBlock, Kwp2000BasicSettingToBlock);
    } else {
        stepBasicSetting();
    }
    // The other mode's values are other values: their rows start anew.
    if (visibleFlag()) restartRows();
}

// With state 2 and stepFlag_ false, the press sends the start request and sets the flag, so the
// next press with state 2 sends resume. Any other state sends resume and clears the flag.
void TForm_Parametry4::stepBasicSetting() {
    uint16_t request = Kwp2000ResumeBasicSetting;
    if (basicSettingState_ == 2) {
        if (!stepFlag_) request = Kwp2000StartBasicSetting;
        stepFlag_ = true;
    } else {
        stepFlag_ = false;
    }
    requestAndWait(request, request);
}

// The two checks are independent: a value event both blinks and fills the rows, and a refusal
// disables the mode button.
void TForm_Parametry4::handleEvent(uint8_t code, const EventResults& results) {
    if (isBlockValueEvent(code)) {
        blinkForValues();
        showBlock(code, results);
    }
    if (isBlockRefusal(code)) B_PARAM_NASTAWY->setEnabled(false);
}

void TForm_Parametry4::showBlock(uint8_t code, const EventResults& results) {
    if (code == EvBasicSettingValues) showBasicSettingState(results.basicSettingState);
    // Once the chart position passes ValueChart::kLastSample, all charts are cleared and drawing
    // restarts at 0.
    if (samples_ > ValueChart::kLastSample) {
        samples_ = 0;
        for (ValueChart* chart : Wykres)
            chart->clear();
    }
    // At most four values are shown; when fewer arrive, the rows below keep their earlier texts.
    const size_t shown = std::min(results.values.size(), kRows);
    std::vector<RecordedValue> recorded;
    for (size_t row = 0; row < shown; ++row) {
        const MeasuredValue& value = results.values[row];
        showRow(row, value, results.blockSent);
        // The record takes the texts as the labels now show them, after formatting and
        // description.
        recorded.push_back({value.type, L_Wart[row]->text().toStdString(),
                            L_Jed[row]->text().toStdString(), L_Opis[row]->text().toStdString()});
        // A text value is the block's last.
        if (value.type == kTextType || value.type == kHexType) {
            blankRowsAfter(row);
            break;
        }
    }
    // The position advances once per answer, so the samples of all rows share the same x.
    ++samples_;
    if (recordsAnswers()) blockRecorder().addSample(recorded);
}

// The text is fitted after any widening, so the font limit applies to the row's current width.
// Only values for which chartedNumber yields a number add a chart sample.
void TForm_Parametry4::showRow(size_t row, const MeasuredValue& value, uint32_t block) {
    const std::string text = shownTexts_.of(value);
    L_Wart[row]->setText(QString::fromStdString(text));
    L_Jed[row]->setText(QString::fromStdString(value.unit));
    describeRow(row, value, block);
    if (value.type == kTextType && !widened_[row]) widenRow(row);
    L_Wart[row]->fitText(scaledToWindow(kValueFontLimit));
    if (const auto number = chartedNumber(value, text)) Wykres[row]->addSample(samples_, *number);
}

void TForm_Parametry4::describeRow(size_t row, const MeasuredValue& value, uint32_t block) {
    const QString shown = L_Opis[row]->text();
    // With a label file the file is read once a block, while the row shows "-".
    if (labels_.found() && !shown.isEmpty() && shown != kDash) return;
    // Fields are numbered from 1, so row 0 asks for field 1 of the block. The hint goes to the
    // tooltips of both the value and the description.
    const BlockFieldDescription described =
        labels_.describe(block, static_cast<unsigned>(row + 1), value.name);
    const QString hint = QString::fromStdString(described.hint);
    L_Opis[row]->setText(QString::fromStdString(described.description));
    L_Wart[row]->setToolTip(hint);
    L_Opis[row]->setToolTip(hint);
}

// The background is chosen by offset from the first without-chart slot: row 2 uses
// kBlocks4WithoutChart1Background + 2. The value then spans 722, over where the chart was.
void TForm_Parametry4::widenRow(size_t row) {
    widened_[row] = true;
    Wykres[row]->hide();
    Tlo->setPicture(screenPicture(slot::kBlocks4WithoutChart1Background + static_cast<int>(row)));
    const ControlPlacement wide = scaledToWindow(valuePlacement(row, kWideValueWidth));
    L_Wart[row]->setGeometry(wide.left, wide.top, wide.width, wide.height);
}

// Only the texts are reset; the charts and tooltips of these rows keep what they had.
void TForm_Parametry4::blankRowsAfter(size_t row) {
    for (size_t after = row + 1; after < kRows; ++after) {
        L_Wart[after]->clear();
        L_Jed[after]->setText(kDash);
        L_Opis[after]->setText(kDash);
    }
}

// States 1 and 2 set the plate's text and colour; for example, 2 gives ": włączone" in red. Any
// other state keeps the previous text but still shows the plate.
void TForm_Parametry4::showBasicSettingState(uint8_t state) {
    basicSettingState_ = state;
    if (state == 1 || state == 2) {
        const bool on = state == 2;
        L_ONOFF->setText(on ? QStringLiteral(": włączone") : QStringLiteral(": wyłączone"));
        QPalette palette = L_ONOFF->palette();
        palette.setColor(QPalette::WindowText, on ? kSwitchedOn : kSwitchedOff);
        L_ONOFF->setPalette(palette);
    }
    // The mode button is shown on every basic-setting reading, whatever the protocol.
    B_PARAM_NASTAWY->show();
    L_ONOFF->show();
}

}  // namespace hd
