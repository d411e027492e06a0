/*
 * Runs the output tests of a KW1281 unit in a small frame over the function menu. Each press of
 * B_TEST asks for the next element and awaits the answer. handleEvent then shows the element's
 * name, or "Koniec" with the button disabled once the unit reports the end. FormShow resets the
 * caption and empties the line for a new run.
 */
#include "screens/output_tests_screen.h"

#include "config/file_locations.h"
#include "data/fault_texts.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "screens/kit/screen_fields.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QString kActivate = QStringLiteral("Aktywuj test");
const QString kNext = QStringLiteral("Kolejny test");

// The 800 x 600 design: the screen, 800 x 239, lies over the function menu
// beneath its heading; its controls in its own coordinates.
constexpr QRect kFrame{0, 298, 800, 239};
constexpr ControlPlacement kHeading{40, 36, 400, 24, 12};
constexpr ControlPlacement kElement{40, 64, 720, 36, 13};
constexpr ControlPlacement kTest{40, 166, 200, 46, 14};
constexpr ControlPlacement kBack{610, 166, 150, 46, 16};

// The list serves as a one-line display: without scroll bars, focus or selection, the user cannot
// move or pick in it.
QListWidget* makeElementLine(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("L_TESTY"));
    list->setFont(QFont(QStringLiteral("Arial")));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    paintAsField(*list);
    return list;
}

}  // namespace

TForm_TestElementow::TForm_TestElementow()
    : ReturningScreen(QStringLiteral("Form_TestElementow"), QStringLiteral("Testy elementów")),
      Label1(makeCaption("Label1", QStringLiteral("Testowany element"), Panel)),
      L_TESTY(makeElementLine(Panel)),
      B_TEST(new ShapeButton(QStringLiteral("B_TEST"), kActivate, Panel)),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)) {
    connect(B_TEST, &QAbstractButton::clicked, this, &TForm_TestElementow::B_TESTClick);
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_TestElementow::B_POWROTClick);
}

void TForm_TestElementow::applyLayout() {
    layoutSmallFrame(slot::kSmallScreenBackground, kFrame);
    placeScaled(*Label1, kHeading);
    placeScaled(*L_TESTY, kElement);
    placeButton(*B_TEST, kTest, slot::kConnectButton);
    placeButton(*B_POWROT, kBack, slot::kSmallButton);
}

void TForm_TestElementow::FormShow() {
    setVisibleFlag(true);
    applyLayout();
    B_TEST->setText(kActivate);
    B_TEST->setEnabled(true);
    L_TESTY->clear();
}

// The session goes back to its keep-alive.
void TForm_TestElementow::FormClose() {
    sessionContext().ask(Kw1281Idle);
    setVisibleFlag(false);
}

void TForm_TestElementow::B_TESTClick() {
    // The caption changes on the first press and then stays "Kolejny test" until the screen is
    // shown again.
    B_TEST->setText(kNext);
    sessionContext().ask(Kw1281OutputTest, Answer::Awaited);
}

void TForm_TestElementow::handleEvent(uint8_t code, const EventResults& results) {
    if (code != EvKw1281TestElement) return;
    // Emptied first, so the box holds only the line added below.
    L_TESTY->clear();
    const uint32_t element = results.outputTestElement;
    if (endsOutputTests(element)) {
        B_TEST->setEnabled(false);
        showLine(QStringLiteral("Koniec"));
        return;
    }
    showLine(QString::fromStdString(testedElementName(element, OutputTestScreen::Kw1281, false,
                                                      fileLocations().readOnlyFolder())));
}

// The one line fills the box, its text centred from top to bottom.
void TForm_TestElementow::showLine(const QString& text) {
    // The list owns the item, and the next event's clear removes it.
    auto* line = new QListWidgetItem(text, L_TESTY);
    line->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->setSizeHint(QSize(0, L_TESTY->viewport()->height()));
}

}  // namespace hd
