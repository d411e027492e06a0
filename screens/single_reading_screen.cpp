/*
 * Reads one channel of a KW1281 unit over and over and shows each value as text and as a chart
 * sample. "Odczyt", Enter in the channel entry, and the two arrow buttons all lead to
 * B_KANALClick. It stores the channel, marks a reading as running and asks the dispatcher for
 * single readings. Each EvSingleReadingValue event blinks the function menu's lamp and, when the
 * reading is numeric, updates the value field and chart. reading_ decides whether
 * restartAfterResume asks again. FormClose clears it and asks for the idle request of the current
 * protocol.
 */
#include "screens/single_reading_screen.h"

#include <algorithm>

#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "screens/kit/screen_fields.h"
#include "screens/kit/value_rows.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// One colour is shared by the value text and the chart line.
const QColor kReadingColour(255, 0, 0);

// The 800 x 600 design: the screen lies over the function menu, beneath its
// heading "POJEDYŃCZY ODCZYT"; its controls in its own coordinates.
constexpr QRect kFrame{190, 298, 420, 300};
constexpr ControlPlacement kChannelCaption{20, 14, 160, 18, 9};
constexpr ControlPlacement kChannel{20, 34, 64, 32, 14};
constexpr ControlPlacement kDown{90, 34, 40, 32, 9};
constexpr ControlPlacement kUp{134, 34, 40, 32, 9};
constexpr ControlPlacement kRead{182, 34, 96, 32, 11};
constexpr ControlPlacement kValue{290, 34, 110, 32, 14};
constexpr ControlPlacement kChart{20, 78, 380, 160, 9};
constexpr ControlPlacement kBack{270, 248, 130, 40, 14};
// Design font size of the chart labels; applyLayout scales it and converts it to pixels.
constexpr int kChartLabelFont = 7;

}  // namespace

TForm_PojOdczyt::TForm_PojOdczyt()
    : BackButtonScreen(QStringLiteral("Form_PojOdczyt"), QStringLiteral("Pojedyńczy odczyt")),
      L_KANAL(makeCaption("L_KANAL", QStringLiteral("Numer kanału"), Panel)),
      E_KANAL(new NumberEntry(QStringLiteral("E_KANAL"), Panel)),
      B_UP(new ShapeButton(QStringLiteral("B_UP"), {}, Panel)),
      B_DOWN(new ShapeButton(QStringLiteral("B_DOWN"), {}, Panel)),
      B_KANAL(new ShapeButton(QStringLiteral("B_KANAL"), QStringLiteral("Odczyt"), Panel)),
      P_VALUE(makeValueField("P_VALUE", kReadingColour, Panel)),
      Wykres(new ValueChart(QStringLiteral("Wykres"), kReadingColour, Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)) {
    // 0..255 is the range of the uint8_t channel stored in B_KANALClick.
    E_KANAL->setLimits(0, 255);
    E_KANAL->setNumber(0);
    B_UP->setToolTip(QStringLiteral("następny blok"));
    B_DOWN->setToolTip(QStringLiteral("poprzedni blok"));
    P_VALUE->setAlignment(Qt::AlignCenter);
    connect(E_KANAL, &QLineEdit::returnPressed, B_KANAL, &QAbstractButton::click);
    // The arrows step the channel by one and read it at once.
    connect(B_UP, &QAbstractButton::clicked, this, [this] { stepChannel(1); });
    connect(B_DOWN, &QAbstractButton::clicked, this, [this] { stepChannel(-1); });
    connect(B_KANAL, &QAbstractButton::clicked, this, &TForm_PojOdczyt::B_KANALClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_PojOdczyt::B_POWROTClick);
}

void TForm_PojOdczyt::applyLayout() {
    layoutSmallFrame(slot::kSmallScreenBackground, kFrame);
    placeScaled(*L_KANAL, kChannelCaption);
    placeScaled(*E_KANAL, kChannel);
    placeScaled(*P_VALUE, kValue);
    placeScaled(*Wykres, kChart);
    Wykres->setLabelPixels(fontPixels(scaledToWindow(kChartLabelFont)));
    placeButton(*B_DOWN, kDown, slot::kArrowDown);
    placeButton(*B_UP, kUp, slot::kArrowUp);
    placeButton(*B_KANAL, kRead, slot::kDialogButton);
    placeButton(*B_POWROT, kBack, slot::kSmallButton);
}

// Each showing starts idle, with no reading requested, no blinks counted and an empty chart.
void TForm_PojOdczyt::FormShow() {
    applyLayout();
    reading_ = false;
    readingBlinks_ = 0;
    clearReading();
    setVisibleFlag(true);
}

void TForm_PojOdczyt::clearReading() {
    samples_ = 0;
    P_VALUE->clear();
    Wykres->clear();
}

void TForm_PojOdczyt::stepChannel(int by) {
    // Clamping keeps the arrows inside 0..255. At 255, "next" stays at 255 and reads that channel
    // again.
    E_KANAL->setNumber(std::clamp(E_KANAL->number(0) + by, 0, 255));
    B_KANALClick();
}

// For any other protocol the press does nothing and shows no message.
void TForm_PojOdczyt::B_KANALClick() {
    SessionContext& context = sessionContext();
    // Only KW1281 units read single channels.
    if (context.companions().protocolKind != ProtocolKind::Kw1281) return;
    context.session().singleReadingChannel = static_cast<uint8_t>(E_KANAL->number(0));
    reading_ = true;
    context.ask(Kw1281SingleReading, Answer::WaitedFor);
    // The new channel's chart starts with the samples that follow.
    clearReading();
}

void TForm_PojOdczyt::restartAfterResume() {
    if (reading_) sessionContext().ask(Kw1281SingleReading);
}

// Only single-reading values are handled. The lamp blinks for every such event, even one whose
// text is not a number. Once samples_ passes ValueChart::kLastSample, the chart starts again from
// sample 0. Only numeric readings advance samples_.
void TForm_PojOdczyt::handleEvent(uint8_t code, const EventResults& results) {
    if (code != EvSingleReadingValue) return;
    SessionContext& context = sessionContext();
    auto* menu = findScreen<DispatchTarget>(context.screens(), ScreenRole::FunctionMenu);
    if (ActivityLight* light = menu ? menu->activityLight() : nullptr)
        blink(*light, readingBlinks_);
    if (samples_ > ValueChart::kLastSample) {
        samples_ = 0;
        Wykres->clear();
    }
    const auto number = shownNumber(results.singleReading);
    if (!number) return;
    P_VALUE->setText(QString::fromStdString(results.singleReading));
    Wykres->addSample(samples_, *number);
    ++samples_;
}

void TForm_PojOdczyt::B_POWROTClick() {
    // The awaited event is cleared before the base class handles leaving.
    sessionContext().companions().awaitingEvent = 0;
    BackButtonScreen::B_POWROTClick();
}

// reading_ is cleared so a later resume does not restart the reading. The idle request is picked
// by protocol.
void TForm_PojOdczyt::FormClose() {
    BackButtonScreen::FormClose();
    reading_ = false;
    sessionContext().ask(ByProtocol{Kw1281Idle, Kwp2000Idle});
}

}  // namespace hd
