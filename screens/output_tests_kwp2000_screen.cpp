/*
 * Runs the output tests of a KWP2000 or CAN unit in one of two ways, chosen in FormShow from the
 * session's availability flag. B_TEST's caption is the screen's state, and B_TESTClick and
 * handleEvent branch on it. In the sequential test the caption cycles Start, Wykonaj, Następny,
 * Wykonaj; in the selective test it switches between Wykonaj and Zatrzymaj. Each press goes
 * through askAndWait, which keeps the button disabled until the session has answered, and ended_
 * keeps it disabled once the unit reports the end. The selective list comes from the ".sel" file,
 * and chosenElement_ follows the user's choice in it.
 */
#include "screens/output_tests_kwp2000_screen.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "config/file_locations.h"
#include "data/fault_texts.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "screens/kit/screen_fields.h"
#include "shell/main_form.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// The captions double as state: B_TESTClick, CB_TESTYChange, askAndWait and handleEvent compare
// them by text, so changing one here changes every comparison.
const QString kStart = QStringLiteral("Start");
const QString kExecute = QStringLiteral("Wykonaj");
const QString kNextElement = QStringLiteral("Następny");
const QString kStop = QStringLiteral("Zatrzymaj");
const QString kNone = QStringLiteral("-");

// The 800 x 600 design.
constexpr ControlPlacement kPrompt{40, 130, 560, 22, 12};
constexpr ControlPlacement kElement{40, 156, 560, 34, 12};
constexpr ControlPlacement kTest{616, 152, 144, 40, 13};
// Shared by the column panels and placeColumns, so the two stay aligned.
constexpr int kColumnsTop = 218;
// The identification; the element with its button; then each value column.
std::vector<QRect> groupPanels() {
    std::vector<QRect> panels{{24, 56, 752, 62}, {24, 120, 752, 84}};
    for (const QRect& column : ValueColumns::columnPanels(kColumnsTop))
        panels.push_back(column);
    return panels;
}

}  // namespace

TForm_TestyElementow2::TForm_TestyElementow2()
    : ReturningScreen(QStringLiteral("Form_TestyElementow2"), QStringLiteral("Testy elementów")),
      UnitHeader(Panel),
      ValueColumns(Panel),
      Label(makeLabel(QStringLiteral("Label"), {}, Panel, {.colour = kHeadingColour})),
      CB_TESTY(new QComboBox(Panel)),
      B_TEST(new ShapeButton(QStringLiteral("B_TEST"), kStart, Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)),
      shownTexts_(fileLocations().readOnlyFolder()) {
    setGroupPanels(groupPanels());
    CB_TESTY->setObjectName(QStringLiteral("CB_TESTY"));
    CB_TESTY->setFont(QFont(QStringLiteral("Arial")));
    paintAsField(*CB_TESTY);
    connect(CB_TESTY, &QComboBox::currentIndexChanged, this,
            &TForm_TestyElementow2::CB_TESTYChange);
    connect(B_TEST, &QAbstractButton::clicked, this, &TForm_TestyElementow2::B_TESTClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_TestyElementow2::B_POWROTClick);
}

void TForm_TestyElementow2::applyLayout() {
    layoutFrame(slot::kFaultCodesBackground);
    placeUnitHeader();
    placeScaled(*Label, kPrompt);
    placeScaled(*CB_TESTY, kElement);
    placeButton(*B_TEST, kTest, slot::kConnectButton);
    placeColumns(kColumnsTop);
    placeButton(*B_POWROT, kBackPlacement, slot::kSmallButton);
}

void TForm_TestyElementow2::FormShow() {
    ended_ = false;
    setVisibleFlag(true);
    applyLayout();
    copyUnitIdentification();
    resetColumns(kNone);
    CB_TESTY->clear();
    SessionContext& context = sessionContext();
    SC_STATUS->setEndColour(context.mainForm().activityGrey);
    // Only a flag of exactly 1 gives the sequential test; any other value gives the selective test
    // for the part number in P_IDENT.
    sequential_ = context.session().available.hasOutputTests == 1;
    if (sequential_)
        prepareSequentialTest();
    else
        prepareSelectiveTest(P_IDENT->text());
}

// The element box is a line that shows the element the unit reports.
void TForm_TestyElementow2::prepareSequentialTest() {
    // Editable with a read-only line, so setEditText can show the reported element while the user
    // cannot type into it.
    CB_TESTY->setEditable(true);
    CB_TESTY->lineEdit()->setReadOnly(true);
    B_TEST->setText(kStart);
    B_TEST->setEnabled(true);
    Label->setText(QStringLiteral("Testowany element"));
}

// The element box is a list of the elements of the unit's ".sel" file, which
// may be missing: the list is then empty.
void TForm_TestyElementow2::prepareSelectiveTest(const QString& partNumber) {
    CB_TESTY->setEditable(false);
    B_TEST->setText(kExecute);
    // Stays disabled until CB_TESTYChange accepts a listed element.
    B_TEST->setEnabled(false);
    Label->setText(QStringLiteral("Wybierz element do testowania"));
    const std::filesystem::path& programFolder = fileLocations().readOnlyFolder();
    const auto file = labelFilePath(partNumber.toStdString(), ".sel", programFolder);
    selection_ = file ? readTestSelection(*file) : TestSelection{};
    chosenElement_.reset();
    // Filling the list chooses nothing: only the user does.
    const QSignalBlocker quiet(CB_TESTY);
    for (const std::string& description : selection_.descriptions)
        CB_TESTY->addItem(QString::fromStdString(description));
    // No element is shown at first, so nothing can be started before the user chooses.
    CB_TESTY->setCurrentIndex(-1);
}

void TForm_TestyElementow2::FormClose() {
    selection_ = {};
    ReturningScreen::FormClose();
}

void TForm_TestyElementow2::B_POWROTClick() {
    SessionContext& context = sessionContext();
    context.companions().awaitingEvent = 0;
    context.ask(Kwp2000StopOutputTests);
    ReturningScreen::B_POWROTClick();
}

// "Wykonaj" starts only the element the list shows: a cleared list disables it.
void TForm_TestyElementow2::CB_TESTYChange(int index) {
    if (sequential_) return;
    // An index of -1 from a cleared list, or an index past the codes, counts as not listed; for
    // example, with three codes only 0 to 2 qualify.
    const bool listed = index >= 0 && static_cast<size_t>(index) < selection_.codes.size();
    if (!listed || sessionContext().session().available.hasSelectiveOutputTests != 1) {
        chosenElement_.reset();
        // During Zatrzymaj the button stays usable, so the running element can still be stopped.
        if (B_TEST->text() == kExecute) B_TEST->setEnabled(false);
        return;
    }
    chosenElement_ = selectedElementNumber(selection_.codes[static_cast<size_t>(index)]);
    B_TEST->setEnabled(true);
}

void TForm_TestyElementow2::B_TESTClick() {
    const QString caption = B_TEST->text();
    if (!sequential_) {
        if (caption == kExecute) {
            if (!chosenElement_) return;
            B_TEST->setText(kStop);
            // The caption becomes Zatrzymaj before the request so that askAndWait re-enables the
            // button as a stop button.
            askAndWait(Kwp2000StartOutputTests, {.outputTestElement = *chosenElement_});
        } else {
            B_TEST->setText(kExecute);
            // The caption already reads Wykonaj here, so the cleared list resets chosenElement_
            // and disables the button. askAndWait then finds no element and leaves it disabled.
            CB_TESTY->setCurrentIndex(-1);
            askAndWait(Kwp2000AdvanceOutputTest);
        }
        return;
    }
    if (caption == kStart) {
        // A new run starts with empty columns.
        resetColumns(kNone);
        B_TEST->setText(kExecute);
        askAndWait(Kwp2000StartOutputTests);
    } else if (caption == kExecute) {
        B_TEST->setText(kNextElement);
        askAndWait(Kwp2000NextOutputTest);
    } else if (caption == kNextElement) {
        // Values of the element that ran may still come; the next event clears them.
        B_TEST->setText(kExecute);
        askAndWait(Kwp2000AdvanceOutputTest);
        if (visibleFlag()) resetColumns(kNone);
    }
}

// One request at a time: a press before the session has taken the last one
// would write over it, so the button waits for the session's answer.
void TForm_TestyElementow2::askAndWait(uint16_t request, const RequestInputs& inputs) {
    // After the answer, a closed screen or an ended sequence leaves the button disabled. Otherwise
    // it comes back: always in the sequential test, and in the selective test while it reads
    // Zatrzymaj or an element is chosen.
    B_TEST->setEnabled(false);
    sessionContext().ask(request, inputs, Answer::WaitedFor);
    if (!visibleFlag() || ended_) return;
    B_TEST->setEnabled(sequential_ || B_TEST->text() == kStop || chosenElement_.has_value());
}

void TForm_TestyElementow2::handleEvent(uint8_t code, const EventResults& results) {
    switch (code) {
        case EvOutputTestElement:
            showElement(results.outputTestElement, results.faults.obdCodeFormat);
            break;
        case EvOutputTestValues:
            blink(*SC_STATUS, valueBlinks_);
            showValues(results.values);
            break;
        case EvAcknowledged:
            // A reading too short to carry a result: while an element runs, it
            // runs without values; when the next element was asked for, there
            // is none.
            if (B_TEST->text() == kNextElement || B_TEST->text() == kStop) {
                blink(*SC_STATUS, valueBlinks_);
                resetColumns({});
            } else if (sequential_ && B_TEST->text() == kExecute) {
                showEnd();
            }
            break;
        default:
            break;
    }
}

void TForm_TestyElementow2::showElement(uint32_t element, bool obdCodeFormat) {
    // An element number that marks the end shows "Koniec" instead of a name.
    if (endsOutputTests(element)) return showEnd();
    CB_TESTY->setEditText(QString::fromStdString(testedElementName(
        element, OutputTestScreen::Kwp2000, obdCodeFormat, fileLocations().readOnlyFolder())));
}

void TForm_TestyElementow2::showEnd() {
    // ended_ keeps askAndWait from enabling the button again.
    ended_ = true;
    B_TEST->setEnabled(false);
    CB_TESTY->setEditText(QStringLiteral("Koniec"));
}

void TForm_TestyElementow2::showValues(const std::vector<MeasuredValue>& values) {
    // Only as many columns as both the values and the labels allow are filled; columns without a
    // value keep their texts.
    for (size_t column = 0; column < values.size() && column < L_Wart.size(); ++column) {
        L_Wart[column]->setText(QString::fromStdString(shownTexts_.of(values[column])));
        L_Jed[column]->setText(QString::fromStdString(values[column].unit));
        L_Opis[column]->setText(QString::fromStdString(values[column].name));
    }
    fitColumnValues();
}

}  // namespace hd
