/*
 * Offers two large buttons that both open the slow-code screen, one in reading mode and one in
 * clearing mode. The mode is set on that screen before it is shown. "Powrót" closes this screen.
 * The buttons are placed again on each showing, on the main screen's background.
 */
#include "screens/slow_codes_choice_screen.h"

#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "screens/kit/screen_fields.h"
#include "screens/slow_codes_screen.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// The 800 x 600 design: the two large buttons where the main screen has its
// own, "Powrót" where it has "Koniec".
constexpr ControlPlacement kRead{62, 193, 323, 108, 28};
constexpr ControlPlacement kClear{62, 342, 323, 108, 28};

}  // namespace

TForm_SlowOpcje::TForm_SlowOpcje()
    : FullScreen(QStringLiteral("Form_SlowOpcje"), QStringLiteral("Kody wolne")),
      B_CZYTAJ(new ShapeButton(QStringLiteral("B_CZYTAJ"), QStringLiteral("CZYTAJ\r\nKODY WOLNE"),
                               Panel)),
      B_KASUJ(
          new ShapeButton(QStringLiteral("B_KASUJ"), QStringLiteral("KASUJ\r\nKODY WOLNE"), Panel)),
      B_KONIEC(new ShapeButton(QStringLiteral("B_KONIEC"), QStringLiteral("Powrót"), Panel)) {
    // false selects reading mode and true selects clearing mode.
    connect(B_CZYTAJ, &QAbstractButton::clicked, this, [this] { showSlowCodes(false); });
    connect(B_KASUJ, &QAbstractButton::clicked, this, [this] { showSlowCodes(true); });
    connect(B_KONIEC, &QAbstractButton::clicked, this, [this] {
        allowClose();
        close();
    });
}

void TForm_SlowOpcje::FormShow() {
    layoutFrame(slot::kMainBackground);
    placeButton(*B_CZYTAJ, kRead, slot::kLargeButton);
    placeButton(*B_KASUJ, kClear, slot::kLargeButton);
    placeButton(*B_KONIEC, kBackPlacement, slot::kSmallButton);
}

// When the slow-code screen is not found, the press does nothing. The mode is set before show, so
// that screen's own show sees it.
void TForm_SlowOpcje::showSlowCodes(bool clearing) {
    const ScreenSet& screens = sessionContext().screens();
    auto* slowCodes = findScreen<TForm_Slow>(screens, ScreenRole::SlowCodes);
    if (!slowCodes) return;
    slowCodes->setMode(clearing ? SlowCodesMode::Clearing : SlowCodesMode::Reading);
    screens.show(ScreenRole::SlowCodes);
}

}  // namespace hd
