#include "screens/adaptation_screen.h"

#include <algorithm>

#include "config/file_locations.h"
#include "config/global_settings.h"
#include "data/label_files.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "screens/kit/screen_fields.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QString kDash = QStringLiteral("-");
constexpr int kHighestChannel = 255;
constexpr int kHighestValue = 65535;

// The 800 x 600 design: the unit's identification at the top, the channel
// row, the value columns, the new value with its buttons at the bottom.
constexpr ControlPlacement kChannelNumber{40, 150, 150, 34, kValueFieldFont};
constexpr ControlPlacement kChannelEntry{206, 150, 60, 34, 14};
constexpr ControlPlacement kDown{274, 151, 40, 32, 9};
constexpr ControlPlacement kUp{318, 151, 40, 32, 9};
constexpr ControlPlacement kChannelButton{366, 151, 200, 32, 9};
constexpr ControlPlacement kCurrentValue{582, 150, 178, 34, kValueFieldFont};
constexpr int kColumnsTop = 206;
constexpr ControlPlacement kNewValue{40, 508, 150, 36, 14};
constexpr ControlPlacement kTest{206, 506, 130, 40, 11};
constexpr ControlPlacement kStore{346, 506, 130, 40, 11};
constexpr ControlPlacement kNote{40, 556, 570, 20, 8};

// The identification; the channel row; the value columns; the new value.
std::vector<QRect> groupPanels() {
    std::vector<QRect> panels{{24, 56, 752, 62}, {24, 124, 752, 74}};
    for (const QRect& column : ValueColumns::columnPanels(kColumnsTop))
        panels.push_back(column);
    panels.emplace_back(24, 480, 578, 104);
    return panels;
}

}  // namespace

TForm_Adaptacje::TForm_Adaptacje()
    : ReturningScreen(QStringLiteral("Form_Adaptacje"), QStringLiteral("Adaptacje")),
      UnitHeader(Panel),
      ValueColumns(Panel),
      L_NUMER(makeCaption("L_NUMER", QStringLiteral("Numer kanału adaptacji"), Panel)),
      P_NUMER(makeValueField("P_NUMER", Qt::black, Panel)),
      E_KANAL(new NumberEntry(QStringLiteral("E_KANAL"), Panel)),
      B_DOWN(new ShapeButton(QStringLiteral("B_DOWN"), {}, Panel)),
      B_UP(new ShapeButton(QStringLiteral("B_UP"), {}, Panel)),
      B_KANAL(new ShapeButton(QStringLiteral("B_KANAL"),
                              QStringLiteral("Przejdź do kanału (0-255)"), Panel)),
      L_AKTUALNA(makeCaption("L_AKTUALNA", QStringLiteral("Aktualna wartość adaptacji"), Panel)),
      P_AKTUALNA(makeValueField("P_AKTUALNA", Qt::black, Panel)),
      L_NOWA(makeCaption("L_NOWA", QStringLiteral("Wprowadź nową wartość"), Panel)),
      E_NOWA(new NumberEntry(QStringLiteral("E_NOWA"), Panel)),
      B_TEST(new ShapeButton(QStringLiteral("B_TEST"), QStringLiteral("Test wartości"), Panel)),
      B_ZAPIS(new ShapeButton(QStringLiteral("B_ZAPIS"), QStringLiteral("Zapis wartości"), Panel)),
      L_UWAGA(makeLabel(
          QStringLiteral("L_UWAGA"),
          QStringLiteral("NOWA WARTOŚĆ ADAPTACJI POWINNA MIEŚCIĆ SIĘ W PRZEDZIALE (0-65535)"),
          Panel, {.colour = kLabelColour})),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)),
      shownTexts_(fileLocations().readOnlyFolder()) {
    setGroupPanels(groupPanels());
    E_KANAL->setLimits(0, kHighestChannel);
    E_NOWA->setLimits(0, kHighestValue);
    B_ZAPIS->setEnabled(false);
    connect(E_KANAL, &QLineEdit::textEdited, this, &TForm_Adaptacje::E_KANALChange);
    connect(E_KANAL, &QLineEdit::returnPressed, B_KANAL, &QAbstractButton::click);
    connect(E_NOWA, &QLineEdit::textEdited, this, &TForm_Adaptacje::E_NOWAChange);
    connect(B_DOWN, &QAbstractButton::clicked, this, [this] { stepChannel(-1); });
    connect(B_UP, &QAbstractButton::clicked, this, [this] { stepChannel(1); });
    connect(B_KANAL, &QAbstractButton::clicked, this, &TForm_Adaptacje::B_KANALClick);
    connect(B_TEST, &QAbstractButton::clicked, this, &TForm_Adaptacje::B_TESTClick);
    connect(B_ZAPIS, &QAbstractButton::clicked, this, &TForm_Adaptacje::B_ZAPISClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_Adaptacje::B_POWROTClick);
}

void TForm_Adaptacje::applyLayout() {
    layoutFrame(slot::kFaultCodesBackground);
    placeUnitHeader();
    const std::pair<QWidget*, ControlPlacement> placements[] = {
        {L_NUMER, captionAbove(kChannelNumber)},
        {P_NUMER, kChannelNumber},
        {E_KANAL, kChannelEntry},
        {L_AKTUALNA, captionAbove(kCurrentValue)},
        {P_AKTUALNA, kCurrentValue},
        {L_NOWA, captionAbove(kNewValue)},
        {E_NOWA, kNewValue},
        {L_UWAGA, kNote},
    };
    for (const auto& [control, placement] : placements)
        placeScaled(*control, placement);
    placeButton(*B_DOWN, kDown, slot::kArrowDown);
    placeButton(*B_UP, kUp, slot::kArrowUp);
    placeButton(*B_KANAL, kChannelButton, slot::kChannelButton);
    placeButton(*B_TEST, kTest, slot::kConnectButton);
    placeButton(*B_ZAPIS, kStore, slot::kConnectButton);
    placeButton(*B_POWROT, kBackPlacement, slot::kSmallButton);
    placeColumns(kColumnsTop);
}

void TForm_Adaptacje::FormShow() {
    SessionContext& context = sessionContext();
    valueEdited_ = false;
    storeWithoutTest_ = false;
    channelRefused_ = false;
    askedTest_.reset();
    setVisibleFlag(true);
    globalSettings.channelNotSupported = 0;
    applyLayout();
    copyUnitIdentification();
    SC_STATUS->setEndColour(context.mainForm().activityGrey);
    channel_ = chosenChannel_;
    E_KANAL->setNumber(channel_);
    P_NUMER->setText(QString::number(channel_));
    // The test waits for the channel's first reading: a KWP2000 test sends
    // only the value, for whichever channel the unit has selected.
    B_TEST->setEnabled(false);
    B_ZAPIS->setEnabled(false);
    resetColumns(kDash);
    P_AKTUALNA->clear();
    E_NOWA->clear();
    writeRequest(Kw1281ReadAdaptation, Kwp2000StartAdaptation);
    labelFile_ =
        labelFilePath(P_IDENT->text().toStdString(), ".adp", fileLocations().readOnlyFolder());
}

void TForm_Adaptacje::FormClose() {
    ReturningScreen::FormClose();
    writeRequest(Kw1281Idle, Kwp2000StopAdaptation);
}

void TForm_Adaptacje::B_POWROTClick() {
    // A channel change still waiting for its event gives up.
    sessionContext().companions().awaitingEvent = 0;
    ReturningScreen::B_POWROTClick();
}

void TForm_Adaptacje::writeRequest(uint16_t kw1281, uint16_t kwp2000, uint16_t newValue) const {
    sessionContext().ask(ByProtocol{kw1281, kwp2000},
                         {.adaptationChannel = channel_, .adaptationNewValue = newValue});
}

void TForm_Adaptacje::forgetTest() {
    valueEdited_ = true;
    storeWithoutTest_ = false;
    askedTest_.reset();
    B_ZAPIS->setEnabled(false);
}

// Typing a channel changes nothing on the link until it is gone to; the
// store waits for a new test all the same.
void TForm_Adaptacje::E_KANALChange() {
    forgetTest();
}

void TForm_Adaptacje::stepChannel(int by) {
    E_KANAL->setNumber(std::clamp(E_KANAL->number(channel_) + by, 0, kHighestChannel));
    B_KANALClick();
}

void TForm_Adaptacje::B_KANALClick() {
    SessionContext& context = sessionContext();
    // After a refusal the KWP2000 adaptation routine has ended: it starts afresh.
    const auto read =
        context.requestFor({Kw1281ReadAdaptation, globalSettings.channelNotSupported != 0
                                                      ? Kwp2000StartAdaptation
                                                      : Kwp2000ChangeAdaptationChannel});
    if (!read) return;
    globalSettings.channelNotSupported = 0;
    forgetTest();
    channelRefused_ = false;
    B_TEST->setEnabled(false);
    channel_ = static_cast<uint8_t>(std::clamp(E_KANAL->number(channel_), 0, kHighestChannel));
    E_KANAL->setNumber(channel_);
    P_NUMER->setText(QString::number(channel_));
    context.ask(*read, {.adaptationChannel = channel_}, Answer::WaitedFor);
    if (!visibleFlag()) return;
    // A new channel: nothing of the one before stays, its descriptions neither.
    resetColumns(kDash);
    P_AKTUALNA->clear();
    E_NOWA->clear();
}

// Any change of the value, a deleted digit too, calls for a new test.
void TForm_Adaptacje::E_NOWAChange() {
    valueEdited_ = true;
    if (!storeWithoutTest_) B_ZAPIS->setEnabled(false);
}

std::optional<uint16_t> TForm_Adaptacje::typedNewValue() {
    bool ok = false;
    const int typed = E_NOWA->text().toInt(&ok);
    if (!ok) {
        showMessage(kMessageCaption, QStringLiteral("Należy wprowadzić nową wartość!"),
                    QMessageBox::Information);
        return std::nullopt;
    }
    return static_cast<uint16_t>(std::clamp(typed, 0, kHighestValue));
}

// The store waits for the unit's verdict on this test.
void TForm_Adaptacje::B_TESTClick() {
    const auto value = typedNewValue();
    if (!value) return;
    valueEdited_ = false;
    askedTest_ = AskedTest{channel_, *value};
    B_ZAPIS->setEnabled(false);
    writeRequest(Kw1281TestAdaptation, Kwp2000TestAdaptation, *value);
}

// Without a value there is nothing to store: the same message as for the test.
void TForm_Adaptacje::B_ZAPISClick() {
    const auto value = typedNewValue();
    if (!value) return;
    if (showMessage(QStringLiteral("Pytanie"),
                    QStringLiteral("Czy na pewno chcesz zapisać podaną wartość?"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    writeRequest(Kw1281SaveAdaptation, Kwp2000SaveAdaptation, *value);
}

void TForm_Adaptacje::handleEvent(uint8_t code, const EventResults& results) {
    switch (code) {
        case EvKw1281AdaptationValues:
        case EvAdaptationValues:
            blink(*SC_STATUS, valueBlinks_);
            showChannel(results);
            break;
        case EvKw1281AdaptationTested:
            testAccepted(results);
            blink(*SC_STATUS, testBlinks_);
            break;
        case EvAdaptationTestPassed:
            testAccepted(results);
            break;
        case EvKw1281AdaptationRefused:
        case EvAdaptationTestFailed:
            testRefused(results);
            break;
        case EvKw1281ChannelRefused:
            kw1281ChannelRefused(results.adaptationChannel);
            break;
        case EvChannelRefused:
            kwp2000ChannelRefused(results);
            break;
        default:
            break;
    }
}

// The KW1281 test repeats, so the verdict on the value tested before is
// usually still under way when a new one is asked for: only the verdict on
// the value and channel asked for last, unchanged since, makes it storable.
void TForm_Adaptacje::testAccepted(const EventResults& results) {
    const AskedTest answered{results.adaptationChannel, results.adaptationNewValue};
    if (!valueEdited_ && askedTest_ == answered) B_ZAPIS->setEnabled(true);
}

void TForm_Adaptacje::testRefused(const EventResults& results) {
    if (askedTest_ == AskedTest{results.adaptationChannel, results.adaptationNewValue})
        askedTest_.reset();
    B_ZAPIS->setEnabled(false);
}

// Channel 0 of a KW1281 unit resets its adaptation: it is stored without a
// test, which the unit would refuse. A refusal of a channel gone from is
// of no account.
void TForm_Adaptacje::kw1281ChannelRefused(uint8_t channel) {
    if (channel != channel_) return;
    channelRefused_ = true;
    B_TEST->setEnabled(false);
    storeWithoutTest_ = channel == 0;
    B_ZAPIS->setEnabled(storeWithoutTest_);
    resetColumns(kDash);
}

// A KWP2000 unit that refused a channel keeps the one it had selected, to
// which a test or store would go: both wait until a channel is read, and
// the screen names the unit's channel.
void TForm_Adaptacje::kwp2000ChannelRefused(const EventResults& results) {
    channelRefused_ = true;
    forgetTest();
    B_TEST->setEnabled(false);
    resetColumns(kDash);
    P_NUMER->setText(results.unitAdaptationChannel ? QString::number(*results.unitAdaptationChannel)
                                                   : kDash);
}

// Readings of a channel gone from are passed over; the first of the channel
// shown makes it testable.
void TForm_Adaptacje::showChannel(const EventResults& results) {
    if (results.adaptationChannel != channel_) return;
    if (channelRefused_) return;
    B_TEST->setEnabled(true);
    P_AKTUALNA->setText(QString::number(results.adaptationValue));
    const size_t shown = std::min(results.values.size(), kColumns);
    for (size_t column = 0; column < shown; ++column) {
        const MeasuredValue& value = results.values[column];
        L_Wart[column]->setText(QString::fromStdString(shownTexts_.of(value)));
        L_Jed[column]->setText(QString::fromStdString(value.unit));
        L_Opis[column]->setText(describe(column, value, results.adaptationChannel));
    }
    fitColumnValues();
}

// With the unit's ".adp" file the description is read once a channel, while
// the column shows "-"; without it the quantity's name.
QString TForm_Adaptacje::describe(size_t column, const MeasuredValue& value,
                                  uint8_t channel) const {
    const QString shown = L_Opis[column]->text();
    if (!labelFile_) return QString::fromStdString(value.name);
    if (!shown.isEmpty() && shown != kDash) return shown;
    return QString::fromStdString(adaptationFieldDescription(
        lookupLabel(channel, static_cast<unsigned>(column + 1), *labelFile_), value.name));
}

}  // namespace hd
