/*
 * Provides the base shared by the 4-field and block 0 screens: the bottom bar of block entry,
 * arrow, mode, recording and return controls, plus the mode and the request helpers. Every request
 * is a ByProtocol pair of a KW1281 code and a KWP2000 code sent through sessionContext().ask,
 * after fillSentBlock has written the block byte. globalSettings.channelNotSupported marks a
 * reading loop that ended after a refusal. It decides whether a request starts the reading afresh
 * or changes the running one, and it is cleared once it has been read. Each screen finds the other
 * by role: recording, closing and the mode take into account whether the other is shown.
 */
#include "screens/block_screen.h"

#include <algorithm>

#include "config/global_settings.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "record/block_numbers.h"
#include "screens/kit/block_recorder.h"
#include "screens/kit/screen_fields.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QString kRecordIdleCaption = QStringLiteral("     Zapisuj");
const QString kRecordActiveCaption = QStringLiteral("      Stop");

// The 800 x 600 design.
constexpr ControlPlacement kTitle{40, 20, 300, 30, 15};
constexpr ControlPlacement kBlockLabel{40, 506, 160, 20, 10};
constexpr ControlPlacement kEntry{40, 530, 60, 34, 14};
constexpr ControlPlacement kUp{106, 531, 40, 32, 9};
constexpr ControlPlacement kBlockButton{196, 531, 120, 32, 9};
constexpr ControlPlacement kModeButton{322, 531, 168, 32, 9};
constexpr ControlPlacement kRecordNote{496, 506, 120, 20, 9};
constexpr ControlPlacement kRecord{496, 530, 120, 36, 10};

// The requests that start the reading of a mode and change its block.
struct ReadingRequests {
    ByProtocol start;
    ByProtocol change;
};

// Measuring values start with the ReadBlock codes and change block with the StartBlock codes.
// Basic settings start with Kw1281ReadBasicSetting or Kwp2000StartBasicSetting and change with
// Kw1281StartBasicSetting or Kwp2000RestartBasicSetting.
ReadingRequests readingRequests(BlockMode mode) {
    if (mode == BlockMode::MeasuringValues)
        return {{Kw1281ReadBlock, Kwp2000ReadBlock}, {Kw1281StartBlock, Kwp2000StartBlock}};
    return {{Kw1281ReadBasicSetting, Kwp2000StartBasicSetting},
            {Kw1281StartBasicSetting, Kwp2000RestartBasicSetting}};
}

// Writes blockRequest byte 1 for the block asked for, by the protocol;
// nothing without a connection.
void fillSentBlock(SessionContext& context) {
    DiagSession& session = context.session();
    if (const auto sent = sentBlockNumber(context.companions().protocolKind, session.blockNumber))
        session.blockRequest[1] = *sent;
}

}  // namespace

// These four codes cover value answers of both protocols in both modes.
bool isBlockValueEvent(uint8_t code) {
    return code == EvKw1281BlockValues || code == EvKw1281BasicSettingValues ||
           code == EvBlockValues || code == EvBasicSettingValues;
}

// These are the refusal counterparts of the value events above, again for both protocols and
// modes.
bool isBlockRefusal(uint8_t code) {
    return code == EvKw1281BlockFailed || code == EvKw1281BasicSettingFailed ||
           code == EvBlockFailed || code == EvBasicSettingFailed;
}

// The background is filled only because autoFillBackground is on; otherwise Qt would not paint the
// Window colour set below.
QLabel* makePlate(const QString& objectName, QWidget* parent) {
    QLabel* plate = makeLabel(objectName, {}, parent, {.alignment = Qt::AlignCenter});
    plate->setAutoFillBackground(true);
    QPalette palette = plate->palette();
    palette.setColor(QPalette::Window, QColor(238, 242, 246));
    plate->setPalette(palette);
    plate->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return plate;
}

BlockScreen* findBlockScreen(ScreenRole role) {
    return findScreen<BlockScreen>(sessionContext().screens(), role);
}

// entryFallback is the entry's first text and the number E_BLOKChange falls back to when reading
// the entry.
BlockScreen::BlockScreen(const QString& objectName, const QString& title, ScreenRole otherScreen,
                         int entryFallback)
    : BackButtonScreen(objectName, title),
      L_PARAM_NAST(makePlate(QStringLiteral("L_PARAM_NAST"), Panel)),
      L_BLOK(makeCaption("L_BLOK", {}, Panel)),
      E_BLOK(new NumberEntry(QStringLiteral("E_BLOK"), Panel)),
      B_UP(new ShapeButton(QStringLiteral("B_UP"), {}, Panel)),
      B_BLOK(new ShapeButton(QStringLiteral("B_BLOK"), QStringLiteral("Przejdź do bloku"), Panel)),
      B_PARAM_NASTAWY(new ShapeButton(QStringLiteral("B_PARAM_NASTAWY"), {}, Panel)),
      B_ZAPISUJ(new ShapeButton(QStringLiteral("B_ZAPISUJ"), kRecordIdleCaption, Panel)),
      L_ZAPIS(makeLabel(QStringLiteral("L_ZAPIS"), {}, Panel,
                        {.colour = QColor(255, 96, 96), .alignment = Qt::AlignCenter})),
      SC_STATUS(new ActivityLight(QStringLiteral("SC_STATUS"), Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)),
      CloseTimer(makeScreenTimer(QStringLiteral("CloseTimer"), this)),
      otherScreen_(otherScreen),
      entryFallback_(entryFallback) {
    E_BLOK->setText(QString::number(entryFallback));
    connect(E_BLOK, &QLineEdit::textEdited, this, &BlockScreen::E_BLOKChange);
    connect(B_UP, &QAbstractButton::clicked, this, [this] { stepBlock(1); });
    connect(B_BLOK, &QAbstractButton::clicked, this, [this] { B_BLOKClick(); });
    connect(B_PARAM_NASTAWY, &QAbstractButton::clicked, this, [this] { B_PARAM_NASTAWYClick(); });
    connect(B_ZAPISUJ, &QAbstractButton::clicked, this, &BlockScreen::B_ZAPISUJClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &BlockScreen::B_POWROTClick);
    connect(CloseTimer, &QTimer::timeout, this, &BlockScreen::closeFromTimer);
    // Every block screen sets the same callback. It refreshes each block screen found by role, so
    // a start or stop of recording shows on both.
    blockRecorder().setStateShown([] {
        for (const ScreenRole role : {ScreenRole::MeasuringBlocks4, ScreenRole::MeasuringBlocks10})
            if (BlockScreen* screen = findBlockScreen(role)) screen->showRecordingState();
    });
}

BlockScreen::~BlockScreen() {
    // Recording that was started is discarded when the screen is destroyed.
    blockRecorder().discard();
}

void BlockScreen::setMode(BlockMode mode) {
    mode_ = mode;
}

void BlockScreen::showTitle() {
    const bool measuring = mode_ == BlockMode::MeasuringValues;
    L_PARAM_NAST->setText(measuring ? QStringLiteral("PARAMETRY")
                                    : QStringLiteral("NASTAWY PODSTAWOWE"));
    QPalette title = L_PARAM_NAST->palette();
    title.setColor(QPalette::WindowText, measuring ? Qt::black : QColor(255, 0, 0));
    L_PARAM_NAST->setPalette(title);
}

ProtocolKind BlockScreen::protocol() const {
    return sessionContext().companions().protocolKind;
}

// By default the lowest block comes from the protocol's limits; block 0 overrides this to return
// 0.
int BlockScreen::lowestBlock(ProtocolKind protocol) const {
    return blockLimits(protocol).lowest;
}

bool BlockScreen::otherScreenShown() const {
    // When no other screen is found, this returns false.
    const BlockScreen* other = findBlockScreen(otherScreen_);
    return other && other->visibleFlag();
}

void BlockScreen::layoutBar(int backgroundSlot) {
    layoutFrame(backgroundSlot);
    const ControlPlacement light = scaledToWindow(kLightPlacement);
    SC_STATUS->setGeometry(light.left, light.top, light.width, light.height);
    placeScaled(*L_PARAM_NAST, kTitle);
    placeScaled(*L_BLOK, kBlockLabel);
    placeScaled(*E_BLOK, kEntry);
    placeScaled(*L_ZAPIS, kRecordNote);
    placeButton(*B_UP, kUp, slot::kArrowUp);
    placeButton(*B_BLOK, kBlockButton, slot::kChannelButton);
    placeButton(*B_PARAM_NASTAWY, kModeButton, slot::kChannelButton);
    placeScaled(*B_ZAPISUJ, kRecord);
    placeButton(*B_POWROT, kBackPlacement, slot::kSmallButton);
    // Called after placement so the record button's caption and face match the recorder's current
    // state.
    showRecordingState();
}

// Each showing clears the refusal mark and takes the entry limits from lowestBlock, so block 0
// allows 0. It also re-enables the mode button and restarts the blink count.
void BlockScreen::prepareShow() {
    globalSettings.channelNotSupported = 0;
    const BlockLimits limits = blockLimits(protocol());
    E_BLOK->setLimits(lowestBlock(protocol()), limits.highest);
    showBlockNumber();
    B_PARAM_NASTAWY->setEnabled(true);
    SC_STATUS->setEndColour(sessionContext().mainForm().activityGrey);
    valueBlinks_ = 0;
    showRecordingState();
}

void BlockScreen::showRecordingState() {
    const bool recording = blockRecorder().active();
    B_ZAPISUJ->setText(recording ? kRecordActiveCaption : kRecordIdleCaption);
    B_ZAPISUJ->setFace(screenPicture(recording ? slot::kRecordActive : slot::kRecordIdle));
    L_ZAPIS->setText(recording ? QStringLiteral("Trwa zapis ...") : QString());
}

bool BlockScreen::recordsAnswers() const {
    // While recording, the block 0 screen records every answer. The 4-field screen records only
    // while the block 0 screen is not shown.
    if (!blockRecorder().active()) return false;
    // Block 0 opens over the 4-field screen, which goes on showing the block beneath it.
    return otherScreen_ == ScreenRole::MeasuringBlocks4 || !otherScreenShown();
}

void BlockScreen::B_ZAPISUJClick() {
    BlockRecorder& recorder = blockRecorder();
    // The same button both stops and starts recording.
    if (recorder.active()) {
        recorder.stop();
        return;
    }
    RecordingHeader header;
    // Without a function menu screen the header stays default-constructed.
    if (const auto* menu =
            findScreen<FunctionMenuTarget>(sessionContext().screens(), ScreenRole::FunctionMenu))
        header = {menu->panelText(MenuPanel::PartNumber).toStdString(),
                  menu->panelText(MenuPanel::Component).toStdString(),
                  menu->panelText(MenuPanel::Coding).toStdString(),
                  menu->panelText(MenuPanel::WorkshopCode).toStdString()};
    // Recording starts its first section with the block now in the session.
    recorder.start(header, sessionContext().session().blockNumber);
}

void BlockScreen::showBlockNumber() {
    const int32_t block = sessionContext().session().blockNumber;
    E_BLOK->setNumber(block);
    L_BLOK->setText(QStringLiteral("Numer bloku: ") + QString::number(block));
}

void BlockScreen::E_BLOKChange() {
    // Typed text is clamped into the entry's limits and stored only in the session. The entry text
    // is not rewritten, and nothing is requested until "Przejdź do bloku" is clicked.
    const int32_t block =
        std::clamp(E_BLOK->number(entryFallback_), E_BLOK->lowest(), E_BLOK->highest());
    sessionContext().session().blockNumber = block;
}

void BlockScreen::startReading() {
    SessionContext& context = sessionContext();
    fillSentBlock(context);
    context.ask(readingRequests(mode_).start);
}

bool BlockScreen::requestBlock() {
    SessionContext& context = sessionContext();
    fillSentBlock(context);
    const ReadingRequests requests = readingRequests(mode_);
    // After a refusal the reading loop has ended: it starts afresh.
    const bool afresh = globalSettings.channelNotSupported != 0;
    globalSettings.channelNotSupported = 0;
    B_PARAM_NASTAWY->setEnabled(true);
    // The request waits for its answer, so the screen may have been closed meanwhile. In that case
    // no recorder section is begun.
    context.ask(afresh ? requests.start : requests.change, Answer::WaitedFor);
    if (!visibleFlag()) return false;
    blockRecorder().beginBlock(sessionContext().session().blockNumber);
    return true;
}

void BlockScreen::stepBlock(int by) {
    DiagSession& session = sessionContext().session();
    // The step is clamped: at the highest block, the up arrow requests the same block again. For
    // example, block 3 becomes 4 and B_BLOKClick requests it.
    session.blockNumber = std::clamp(session.blockNumber + by, E_BLOK->lowest(), E_BLOK->highest());
    E_BLOK->setNumber(session.blockNumber);
    B_BLOKClick();
}

void BlockScreen::switchMode(BlockMode mode, uint16_t kw1281, uint16_t kwp2000) {
    // Both screens take the mode, and the visible ones refresh their title and button caption.
    for (const ScreenRole role : {ScreenRole::MeasuringBlocks4, ScreenRole::MeasuringBlocks10})
        if (BlockScreen* screen = findBlockScreen(role)) {
            screen->setMode(mode);
            if (screen->visibleFlag()) screen->showMode();
        }
    requestAndWait(kw1281, kwp2000);
    // The other mode's values start a section of their own.
    blockRecorder().beginBlock(sessionContext().session().blockNumber);
}

void BlockScreen::requestAndWait(uint16_t kw1281, uint16_t kwp2000) {
    SessionContext& context = sessionContext();
    fillSentBlock(context);
    context.ask(ByProtocol{kw1281, kwp2000}, Answer::WaitedFor);
}

bool BlockScreen::confirmBasicSettings() {
    const QString question = basicSettingWarning() + QStringLiteral("\n\n") +
                             QString(38, QLatin1Char(' ')) +
                             QStringLiteral("Czy na pewno przejść do nastaw podstawowych?");
    return showMessage(kMessageCaption, question, QMessageBox::Warning,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool BlockScreen::confirmMeasuringValues() {
    return showMessage(QStringLiteral("Pytanie"),
                       QStringLiteral("Czy na pewno przejść do parametrów?"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void BlockScreen::blinkForValues() {
    blink(*SC_STATUS, valueBlinks_);
}

void BlockScreen::B_POWROTClick() {
    // A "Przejdź do bloku" still waiting for its event gives up.
    sessionContext().companions().awaitingEvent = 0;
    // Leaving a block screen by this button stops recording.
    blockRecorder().stop();
    BackButtonScreen::B_POWROTClick();
}

void BlockScreen::closeFromTimer() {
    // allowClose comes before close for this timer-driven close.
    allowClose();
    close();
}

void BlockScreen::FormClose() {
    BackButtonScreen::FormClose();
    // A CloseTimer still pending would otherwise close the screen again after it has been closed.
    CloseTimer->stop();
    // The reading goes on while the other block screen is shown.
    if (otherScreenShown()) return;
    // The session is left with Kw1281Idle or the screen's own KWP2000 leave request, which is
    // Kwp2000Idle for block 0.
    sessionContext().ask(ByProtocol{Kw1281Idle, kwp2000LeaveRequest()});
}

}  // namespace hd
