/*
 * Reads or clears the blink codes of a unit through the interface, one step at a time, in the mode
 * picked before showing. A press of the start button asks for the mode's start request or for the
 * next code, then startStep opens the interface and starts a run. Each run reports through
 * handleEvent: action texts, the digits one by one, and then a code end, a set-up end or a
 * failure. A finished code is added to the list and the button turns into "next". The code 0000
 * ends the procedure. checkRunEnd, driven by the dispatcher's run-end signal, catches runs that
 * end without an event. Closing during a run asks it to stop and waits, unless three presses of
 * "Powrót" force the end.
 */
#include "screens/slow_codes_screen.h"

#include <QCloseEvent>

#include "config/file_locations.h"
#include "config/global_settings.h"
#include "data/fault_texts.h"
#include "dispatch/event_loop_wait.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "screens/kit/screen_fields.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// The two values CB_SZCZEGOLYClick stores as slowLineConfig: separate when the box is empty,
// joined when it is marked.
constexpr uint8_t kLinesSeparate = 0xBE;
constexpr uint8_t kLinesJoined = 0x9C;  // the K and L lines joined
// Used when the time list's text is not a number; CB_CZASChange stores it in milliseconds.
constexpr int kDefaultShortSeconds = 5;
// Shown in every digit label that has not been read yet.
const QString kNoDigit = QStringLiteral("_");
// Shown with a colon while the list is empty, and with ": n" once codes have been read.
const QString kCountHeading = QStringLiteral("Liczba kodów błędów");
// Compared with slowCodeKey of the finished code's digits; a match ends the procedure instead of
// adding a line.
const QString kEndCode = QStringLiteral("0000");
const QColor kDigitColour(255, 255, 0);
const QColor kActionColour(255, 255, 255);
const QColor kClosingColour(255, 92, 92);

// The texts of the two modes, reading first.
struct ModeTexts {
    QString heading;
    QString startCaption;
    QString nextCaption;
    QString timeLabel;
    QString sending;
    QString waiting;
    QString readingNumber;
    QString finished;
    QString failed;
    QString noAnswer;
    QString stopped;
};

// Built once, on the first call. Everywhere it is indexed by static_cast<size_t>(mode_), so the
// order here has to match the mode values.
const std::array<ModeTexts, 2>& modeTexts() {
    static const std::array<ModeTexts, 2> texts{{
        {QStringLiteral("ODCZYT KODÓW BŁĘDÓW"), QStringLiteral("Czytaj kody"),
         QStringLiteral("Następny kod"), QStringLiteral("Czas zwarcia przy odczycie:"),
         QStringLiteral("Wysyłanie informacji do sterownika ..."),
         QStringLiteral("Oczekiwanie na odpowiedź sterownika ..."),
         QStringLiteral("Odczyt numeru kodu błędu ..."),
         QStringLiteral("Koniec odczytu kodów błędów!"),
         QStringLiteral("Wystąpił problem z odczytem kodów błędów"),
         QStringLiteral("Brak odpowiedzi sterownika!"),
         QStringLiteral("Odczyt kodów wolnych został przerwany!")},
        {QStringLiteral("KASOWANIE KODÓW BŁĘDÓW ORAZ TEST ELEMENTÓW WYKONAWCZYCH"),
         QStringLiteral("Kasuj kody"), QStringLiteral("Kolejny test"),
         QStringLiteral("Czas zwarcia przy kasowaniu:"), QStringLiteral("Trwa kasowanie ..."),
         QStringLiteral("Próba aktywacji testów elementów wykonawczych ..."),
         QStringLiteral("Odczyt numeru testowanego elementu ..."),
         QStringLiteral("Koniec kasowania kodów błędów!"),
         QStringLiteral("Wystąpił problem podczas kasowania kodów błędów"),
         // A unit whose memory has been cleared falls silent.
         QStringLiteral("Kody błędów zostały skasowane!"),
         QStringLiteral("Kasowanie kodów wolnych zostało przerwane!")},
    }};
    return texts;
}

// The 800 x 600 design.
constexpr ControlPlacement kHeading{40, 116, 720, 28, 14};
constexpr ControlPlacement kJoinLabel{40, 166, 150, 24, 10};
constexpr ControlPlacement kJoinBox{192, 171, 15, 15, 9};
constexpr ControlPlacement kTimeLabel{306, 166, 0, 24, 10};  // as wide as the list lets it
constexpr ControlPlacement kTimeList{0, 166, 58, 24, 10};    // its left by mode, below
constexpr ControlPlacement kSeconds{0, 166, 60, 24, 10};
constexpr ControlPlacement kActionLabel{40, 222, 140, 26, 11};
constexpr ControlPlacement kAction{180, 222, 580, 26, 11};
constexpr ControlPlacement kCodeLabel{40, 262, 140, 40, 11};
constexpr ControlPlacement kFirstDigit{180, 262, 30, 40, 20};
// Design distance between digit labels: the fourth digit's left is 180 + 3 * 34 = 282.
constexpr int kDigitPitch = 34;
constexpr ControlPlacement kCount{40, 330, 400, 24, 11};
constexpr ControlPlacement kList{40, 356, 720, 148, 11};
constexpr ControlPlacement kClosing{340, 268, 420, 28, 11};  // beside the digits
constexpr ControlPlacement kStep{40, 528, 150, 44, 12};
constexpr ControlPlacement kPrint{336, 530, 120, 40, 12};
constexpr ControlPlacement kSave{466, 530, 120, 40, 12};
// The settings, and the progress with the list.
const std::vector<QRect> kGroupPanels{{24, 152, 752, 52}, {24, 208, 752, 312}};

// The time list and "sekund" follow the end of the time label, which is
// longer in clear mode: their left edges in window pixels by mode, set for
// each window size because they are not the scaled design's.
constexpr int kTimeLabelGap = 4;
// Left edges for one window size: the time list and "sekund", each by mode index.
struct TimeListLefts {
    std::array<int, 2> list;
    std::array<int, 2> seconds;
};
// One row per window size, picked by rowForWindowSize. The values are window pixels and are used
// without scaling.
constexpr std::array<TimeListLefts, kWindowSizes.size()> kTimeListLefts{{
    {{494, 508}, {559, 573}},
    {{624, 642}, {713, 731}},
    {{780, 802}, {890, 912}},
}};

// The choices are in seconds; CB_CZASChange turns the chosen one into milliseconds.
QComboBox* makeTimeList(QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QStringLiteral("CB_CZAS"));
    list->setFont(QFont(QStringLiteral("Arial")));
    list->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15")});
    paintAsField(*list);
    return list;
}

// Object names are one-based: position 0 becomes L_CODE_D1.
QLabel* makeDigit(size_t position, QWidget* parent) {
    return makeLabel(QStringLiteral("L_CODE_D") + QString::number(position + 1), kNoDigit, parent,
                     {.colour = kDigitColour, .alignment = Qt::AlignCenter});
}

}  // namespace

TForm_Slow::TForm_Slow()
    : FullScreen(QStringLiteral("Form_Slow"), QStringLiteral("Kody wolne")),
      Label1(makeLabel(QStringLiteral("Label1"), {}, Panel, {.colour = kHeadingColour})),
      B_CZYTAJ(new ShapeButton(QStringLiteral("B_CZYTAJ"), QStringLiteral("Czytaj kody"), Panel)),
      B_ZAPISZ(new ShapeButton(QStringLiteral("B_ZAPISZ"), QStringLiteral("Zapisz"), Panel)),
      B_DRUKUJ(new ShapeButton(QStringLiteral("B_DRUKUJ"), QStringLiteral("Drukuj"), Panel)),
      Label2(makeCaption("Label2", QStringLiteral("Zewrzyj linię K i L:"), Panel)),
      CB_SZCZEGOLY(makeMarkBox(QStringLiteral("CB_SZCZEGOLY"), Qt::black, Panel)),
      Label3(makeCaption("Label3", {}, Panel)),
      CB_CZAS(makeTimeList(Panel)),
      Label4(makeCaption("Label4", QStringLiteral("sekund"), Panel)),
      Label5(makeCaption("Label5", QStringLiteral("Akcja:"), Panel)),
      L_AKCJA(makeLabel(QStringLiteral("L_AKCJA"), {}, Panel, {.colour = kActionColour})),
      Label6(makeCaption("Label6", QStringLiteral("Odczytywany kod:"), Panel)),
      Label7(makeCaption("Label7", kCountHeading + QLatin1Char(':'), Panel)),
      M_KODY(makeTextPage("M_KODY", Panel)),
      Label8(makeLabel(QStringLiteral("Label8"), QStringLiteral("Proszę czekać na zamknięcie ... "),
                       Panel, {.colour = kClosingColour})),
      B_KONIEC(new ShapeButton(QStringLiteral("B_KONIEC"), QStringLiteral("Powrót"), Panel)) {
    setGroupPanels(kGroupPanels);
    showProgramName();
    // The digit labels are created after the initializer list because they are held in an array.
    for (size_t position = 0; position < L_CODE_D.size(); ++position)
        L_CODE_D[position] = makeDigit(position, Panel);
    Label8->hide();
    // The mark box is toggled by a left click rather than by a check state.
    onLeftClick(*CB_SZCZEGOLY, [this] { CB_SZCZEGOLYClick(); });
    // Label2Click: the label acts as the panel while the panel is enabled.
    onLeftClick(*Label2, [this] {
        if (CB_SZCZEGOLY->isEnabled()) CB_SZCZEGOLYClick();
    });
    connect(CB_CZAS, &QComboBox::currentIndexChanged, this, &TForm_Slow::CB_CZASChange);
    connect(B_CZYTAJ, &QAbstractButton::clicked, this, &TForm_Slow::B_CZYTAJClick);
    connect(B_ZAPISZ, &QAbstractButton::clicked, this,
            [] { openVehicleDataDialog(ReportMode::Save); });
    connect(B_DRUKUJ, &QAbstractButton::clicked, this,
            [] { openVehicleDataDialog(ReportMode::Print); });
    connect(B_KONIEC, &QAbstractButton::clicked, this, &TForm_Slow::B_KONIECClick);
    // Every run end marked by the dispatcher reaches checkRunEnd, which decides whether it
    // concerns this screen.
    connect(&sessionContext().dispatcher(), &EventDispatcher::runEndMarked, this,
            &TForm_Slow::checkRunEnd);
}

// The time row is set in window pixels. The list's left comes from the table by mode, and the
// label stretches up to kTimeLabelGap before it. For example, if the label's scaled left were 306,
// reading mode in the first size would give 494 - 4 - 306 = 184 pixels.
void TForm_Slow::applyLayout() {
    layoutFrame(slot::kSlowCodesBackground);
    placeScaled(*Label1, kHeading);
    placeScaled(*Label2, kJoinLabel);
    placeScaled(*CB_SZCZEGOLY, kJoinBox);
    const TimeListLefts& lefts = rowForWindowSize(kTimeListLefts);
    const auto mode = static_cast<size_t>(mode_);
    ControlPlacement list = scaledToWindow(kTimeList);
    list.left = lefts.list[mode];
    place(*CB_CZAS, list);
    ControlPlacement timeLabel = scaledToWindow(kTimeLabel);
    timeLabel.width = list.left - kTimeLabelGap - timeLabel.left;
    place(*Label3, timeLabel);
    ControlPlacement seconds = scaledToWindow(kSeconds);
    seconds.left = lefts.seconds[mode];
    place(*Label4, seconds);
    placeScaled(*Label5, kActionLabel);
    placeScaled(*L_AKCJA, kAction);
    placeScaled(*Label6, kCodeLabel);
    for (size_t position = 0; position < L_CODE_D.size(); ++position) {
        ControlPlacement digit = kFirstDigit;
        // Each digit moves right by one pitch from the first.
        digit.left += static_cast<int>(position) * kDigitPitch;
        placeScaled(*L_CODE_D[position], digit);
    }
    placeScaled(*Label7, kCount);
    placeScaled(*M_KODY, kList);
    placeScaled(*Label8, kClosing);
    placeButton(*B_CZYTAJ, kStep, slot::kFunctionButton);
    placeButton(*B_DRUKUJ, kPrint, slot::kSlowCodesPrint);
    placeButton(*B_ZAPISZ, kSave, slot::kSlowCodesSave);
    placeButton(*B_KONIEC, kBackPlacement, slot::kSmallButton);
}

// The flags are reset for a fresh showing. The mode's texts are set before layout, and the button
// gets the start caption that B_CZYTAJClick compares against. Printing is offered only when the
// setting is exactly 1.
void TForm_Slow::FormShow() {
    setVisibleFlag(true);
    backPresses_ = 0;
    stepRunning_ = false;
    closing_ = false;
    const ModeTexts& texts = modeTexts()[static_cast<size_t>(mode_)];
    Label1->setText(texts.heading);
    Label3->setText(texts.timeLabel);
    B_CZYTAJ->setText(texts.startCaption);
    applyLayout();
    B_DRUKUJ->setEnabled(globalSettings.printingAvailable == 1);
    L_AKCJA->clear();
    resetDigits();
    M_KODY->clear();
    // The count of an earlier showing does not belong to the empty list.
    Label7->setText(kCountHeading + QLatin1Char(':'));
    setControlsEnabled(true);
    Label8->hide();
}

// Presses are counted for each showing. The first press closes and, during a run, starts the wait
// in FormClose. A second press is ignored by closeEvent. The third calls finishRun, which ends the
// wait.
void TForm_Slow::B_KONIECClick() {
    allowClose();
    if (++backPresses_ > 2) sessionContext().finishRun();
    close();
}

// A press while the screen waits for its run to stop only counts towards the
// forced end.
void TForm_Slow::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->ignore();
        return;
    }
    FullScreen::closeEvent(event);
}

// A run still going is asked to stop and waited for: it reports the stop
// before it ends, unless the third "Powrót" forces the end first.
void TForm_Slow::FormClose() {
    // A disabled start button means a step is running. closing_ is set before the wait, so
    // closeEvent refuses new closes and checkRunEnd shows no message. The done flag is cleared so
    // that only the end that follows counts.
    if (!B_CZYTAJ->isEnabled()) {
        SessionContext& context = sessionContext();
        closing_ = true;
        Label8->show();
        context.ask(SlowStop);
        context.companions().sessionThreadDone = 0;
        waitForSessionThreadDone(context);
        closing_ = false;
        stepRunning_ = false;
    }
    setVisibleFlag(false);
}

// Empty text means unmarked. A click on an empty box marks it and stores the joined value; a click
// on a marked box empties it and stores the separate value.
void TForm_Slow::CB_SZCZEGOLYClick() {
    const bool joining = CB_SZCZEGOLY->text().isEmpty();
    CB_SZCZEGOLY->setText(joining ? kCheckPanelOn : QString());
    sessionContext().session().slowLineConfig = joining ? kLinesJoined : kLinesSeparate;
}

// For example "10" is stored as 10000 milliseconds.
void TForm_Slow::CB_CZASChange() {
    bool number = false;
    const int seconds = CB_CZAS->currentText().toInt(&number);
    sessionContext().session().slowShortTime =
        static_cast<uint32_t>(number ? seconds : kDefaultShortSeconds) * 1000;
}

QString TForm_Slow::startCaption() const {
    return modeTexts()[static_cast<size_t>(mode_)].startCaption;
}

// The button text decides the step. The start caption begins a new procedure with the mode's
// request and empties the list. Any other caption, the next-code caption set by codeComplete, asks
// for the next code. Both ways open the interface again.
void TForm_Slow::B_CZYTAJClick() {
    SessionContext& context = sessionContext();
    if (B_CZYTAJ->text() == startCaption()) {
        context.ask(clearing() ? SlowClearCodes : SlowReadStart);
        M_KODY->clear();
        Label7->setText(kCountHeading);
    } else {
        context.ask(SlowReadCodes);
    }
    L_AKCJA->clear();
    resetDigits();
    startStep(true);
}

// The run's end marks the done flag only when no other run has replaced it:
// cleared here, the flag tells whether this run has ended.
void TForm_Slow::startStep(bool openInterface) {
    SessionContext& context = sessionContext();
    context.companions().sessionThreadDone = 0;
    if (openInterface ? !context.startSession(SessionStart::SlowCodes)
                      : !context.startSessionThread())
        return;
    stepRunning_ = true;
    setControlsEnabled(false);
}

// A failed answer, or an answer during closing, only gives the controls back. Otherwise the next
// code is asked for on the interface already open, so only the session thread is started.
void TForm_Slow::instructionAnswered(bool ok) {
    if (!ok || closing_) {
        setControlsEnabled(true);
        return;
    }
    sessionContext().ask(SlowReadCodes);
    startStep(false);
}

void TForm_Slow::setControlsEnabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{B_CZYTAJ, CB_SZCZEGOLY, CB_CZAS})
        control->setEnabled(enabled);
}

// The button goes back to the start caption, so the next press begins a new procedure. An empty
// message shows no box.
void TForm_Slow::endProcedure(const QString& message, QMessageBox::Icon icon) {
    stepRunning_ = false;
    setControlsEnabled(true);
    L_AKCJA->clear();
    B_CZYTAJ->setText(startCaption());
    if (!message.isEmpty()) showMessage(kMessageCaption, message, icon);
}

void TForm_Slow::resetDigits() {
    for (QLabel* digit : L_CODE_D)
        digit->setText(kNoDigit);
}

// Each event updates only the action text, a digit label, or the state of the step and procedure.
// Codes that are not listed are ignored.
void TForm_Slow::handleEvent(uint8_t code, const EventResults& results) {
    const ModeTexts& texts = modeTexts()[static_cast<size_t>(mode_)];
    switch (code) {
        case EvSlowSending:
            L_AKCJA->setText(texts.sending);
            break;
        case EvSlowWaiting:
            L_AKCJA->setText(texts.waiting);
            break;
        case EvSlowReadingNumber:
            L_AKCJA->setText(texts.readingNumber);
            break;
        // The digit count is one-based and bounds-checked, so 0 or a count beyond the labels
        // changes nothing. For example, a count of 2 fills the second label from slowDigits[1].
        case EvSlowDigit: {
            const uint8_t count = results.slowDigitCount;
            if (count < 1 || count > L_CODE_D.size()) break;
            L_AKCJA->setText(QStringLiteral("Odczyt kodu, %1 cyfra").arg(count));
            L_CODE_D[count - 1u]->setText(QString::number(results.slowDigits[count - 1u]));
            break;
        }
        case EvSlowCodeEnd:
            codeComplete(results);
            break;
        case EvSlowLineReady:
        case EvSlowClearSent:
            // The set-up run has ended; the instruction that follows decides.
            stepRunning_ = false;
            break;
        case EvSlowNoAnswer:
            endProcedure(texts.noAnswer, QMessageBox::Critical);
            break;
        case EvSlowBadSignal:
            endProcedure(QStringLiteral("Nieprawidłowy sygnał ze sterownika!"),
                         QMessageBox::Critical);
            break;
        case EvSlowFailed:
            endProcedure(texts.failed, QMessageBox::Critical);
            break;
        // A stop clears the partly read digits before the procedure ends.
        case EvSlowStopped:
            resetDigits();
            endProcedure(texts.stopped, QMessageBox::Information);
            break;
        default:
            break;
    }
}

// The step has ended either way, so the controls come back and the button asks for the next code.
// The end code instead resets the digits and ends the procedure. Otherwise the code's line is
// added, and the count is taken from the page's blocks; after a third line it reads "Liczba kodów
// błędów: 3".
void TForm_Slow::codeComplete(const EventResults& results) {
    const ModeTexts& texts = modeTexts()[static_cast<size_t>(mode_)];
    stepRunning_ = false;
    setControlsEnabled(true);
    B_CZYTAJ->setText(texts.nextCaption);
    const std::string key = slowCodeKey(results.slowDigits);
    if (QString::fromStdString(key) == kEndCode) {
        resetDigits();
        endProcedure(texts.finished, QMessageBox::Information);
        return;
    }
    M_KODY->appendPlainText(
        QString::fromStdString(slowCodeLine(key, fileLocations().readOnlyFolder())));
    Label7->setText(kCountHeading + QStringLiteral(": ") +
                    QString::number(M_KODY->document()->blockCount()));
}

// A reading run gives up after 10 s without a report from the interface and
// ends without an event: the controls would stay disabled for good. The
// procedure is lost with the interface, so the next press starts anew.
void TForm_Slow::checkRunEnd() {
    // Acts only while visible, with a step still marked running and the done flag set by a run
    // end. Steps that ended through an event have already cleared stepRunning_.
    if (!visibleFlag() || !stepRunning_ || sessionContext().companions().sessionThreadDone != 1)
        return;
    resetDigits();
    // Closing waited for this end; nobody is left to tell.
    endProcedure(closing_ ? QString() : QStringLiteral("Brak odpowiedzi interfejsu!"),
                 QMessageBox::Critical);
}

// Empty text gives an empty list rather than the one empty string that split would return.
QStringList TForm_Slow::codeLines() const {
    const QString text = M_KODY->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

}  // namespace hd
