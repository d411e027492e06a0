/*
 * Runs the login screen, where the user types a login number and sends it, or opens the 7-digit
 * code dialog instead. Both paths end in sendLogin, which asks the session for the login with the
 * number as loginCode. The constructor builds the explanation texts, the entry and the three
 * buttons on Panel and connects them. FormShow sets the visible flag, lays out the strip and
 * clears the entry for a new attempt.
 */
#include "screens/login_screen.h"

#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "screens/kit/screen_fields.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// The entry's limits and the clamp before sending both use this figure, the largest value a
// uint16_t holds.
constexpr int kHighestLogin = 65535;

// The 800 x 600 design: the strip, 800 x 239, lies over the function menu
// beneath its heading; its controls in its own coordinates.
constexpr QRect kFrame{0, 298, 800, 239};
// These placements are relative to the strip's top-left corner, not to the window's.
constexpr ControlPlacement kExplanation1{20, 12, 760, 20, 9};
constexpr ControlPlacement kExplanation2{20, 32, 760, 20, 9};
constexpr ControlPlacement kLoginCaption{40, 74, 260, 28, 12};
constexpr ControlPlacement kLoginEntry{300, 72, 120, 32, 14};
constexpr ControlPlacement kLogin{440, 71, 130, 34, 11};
constexpr ControlPlacement kCodeCaption{40, 124, 380, 28, 12};
constexpr ControlPlacement kUseCode{440, 121, 130, 34, 11};
constexpr ControlPlacement kRange{40, 200, 560, 20, 9};
constexpr ControlPlacement kBack{630, 186, 150, 44, 16};

}  // namespace

void sendLogin(uint16_t login) {
    // ByProtocol gives the session one request for each protocol, Kw1281Login and Kwp2000Login;
    // the number travels as loginCode.
    sessionContext().ask(ByProtocol{Kw1281Login, Kwp2000Login}, {.loginCode = login});
}

TForm_Logowanie::TForm_Logowanie()
    : BackButtonScreen(QStringLiteral("Form_Logowanie"), QStringLiteral("Logowanie")),
      Label1(makeLabel(QStringLiteral("Label1"),
                       QStringLiteral("Większość sterowników akceptuje tylko jedną próbę wpisania "
                                      "numeru login. Jeżeli próba ta zakończy się"),
                       Panel, {.colour = kLabelColour, .bold = false})),
      Label2(makeLabel(QStringLiteral("Label2"),
                       QStringLiteral("niepowodzeniem, to następną próbę można wykonać po "
                                      "wyłączeniu zapłonu na około 1 min."),
                       Panel, {.colour = kLabelColour, .bold = false})),
      Label3(makeLabel(QStringLiteral("Label3"), QStringLiteral("Wprowadź wartość login:"), Panel,
                       {.colour = kHeadingColour})),
      E_LOGIN(new NumberEntry(QStringLiteral("E_LOGIN"), Panel)),
      B_LOGUJ(new ShapeButton(QStringLiteral("B_LOGUJ"), QStringLiteral("Loguj"), Panel)),
      Label4(makeLabel(QStringLiteral("Label4"),
                       QStringLiteral("lub użyj 7-cyfrowego kodu PIN/SKC"), Panel,
                       {.colour = kHeadingColour})),
      B_UZYJKODU(new ShapeButton(QStringLiteral("B_UZYJKODU"), QStringLiteral("Użyj kodu"), Panel)),
      Label5(makeLabel(
          QStringLiteral("Label5"),
          QStringLiteral("Uwaga: Nowe wartości powinny mieścić się w przedziale ( 0 - 65535 )"),
          Panel, {.colour = kLabelColour})),
      B_POWROT(new ShapeButton(QStringLiteral("B_POWROT"), QStringLiteral("Powrót"), Panel)) {
    E_LOGIN->setLimits(0, kHighestLogin);
    // Pressing Return in the entry clicks B_LOGUJ, so a typed number takes the same path as a
    // click on the button.
    connect(E_LOGIN, &QLineEdit::returnPressed, B_LOGUJ, &QAbstractButton::click);
    connect(B_LOGUJ, &QAbstractButton::clicked, this, &TForm_Logowanie::B_LOGUJClick);
    // The 7-digit dialog is opened by its role through the screen library, as a modal screen.
    connect(B_UZYJKODU, &QAbstractButton::clicked, this,
            [] { sessionContext().screens().showModal(ScreenRole::LoginSevenDigits); });
    connect(B_POWROT, &QAbstractButton::clicked, this, &TForm_Logowanie::B_POWROTClick);
}

void TForm_Logowanie::applyLayout() {
    // The strip's frame is laid out first, then each control within it.
    layoutSmallFrame(slot::kSmallScreenBackground, kFrame);
    const std::pair<QWidget*, ControlPlacement> placements[] = {
        {Label1, kExplanation1}, {Label2, kExplanation2}, {Label3, kLoginCaption},
        {E_LOGIN, kLoginEntry},  {Label4, kCodeCaption},  {Label5, kRange},
    };
    for (const auto& [control, placement] : placements)
        placeScaled(*control, placement);
    placeButton(*B_LOGUJ, kLogin, slot::kDialogButton);
    placeButton(*B_UZYJKODU, kUseCode, slot::kDialogButton);
    // The back button uses the small-button picture, while the two action buttons share the
    // dialog-button picture.
    placeButton(*B_POWROT, kBack, slot::kSmallButton);
}

void TForm_Logowanie::FormShow() {
    setVisibleFlag(true);
    applyLayout();
    // Clearing on every show keeps an earlier number from carrying over into the next attempt.
    E_LOGIN->clear();
    E_LOGIN->setFocus();
}

void TForm_Logowanie::B_LOGUJClick() {
    bool ok = false;
    // toInt fails on an empty or non-numeric text, which gets a request to fill in the field
    // instead of a login.
    const int login = E_LOGIN->text().toInt(&ok);
    if (!ok) {
        showMessage(kMessageCaption, QStringLiteral("Należy uzupełnić wymagane pole!"),
                    QMessageBox::Information);
        return;
    }
    // The clamp keeps the number within 0 to 65535 before the cast, so a typed 70000 is sent as
    // 65535 rather than wrapping to 4464.
    sendLogin(static_cast<uint16_t>(std::clamp(login, 0, kHighestLogin)));
}

}  // namespace hd
