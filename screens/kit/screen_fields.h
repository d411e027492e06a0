#pragma once
// What the diagnostic screens share: their colours, the places of the unit's
// identification fields and of the back button in the 800 x 600 design, and
// the captioned white value fields.

#include <QColor>
#include <QLabel>
#include <QPlainTextEdit>
#include <cstdint>

#include "dispatch/dispatch_targets.h"
#include "record/diag_session.h"
#include "shell/activity_light.h"
#include "shell/layout.h"

namespace hd {

inline const QColor kLabelColour(201, 214, 227);
inline const QColor kHeadingColour(127, 196, 234);
inline const QColor kIdentificationColour(50, 120, 0);

// The 800 x 600 design.
inline constexpr ControlPlacement kLightPlacement{742, 22, 30, 30, 0};  // no text: its font stays
inline constexpr ControlPlacement kInformationPlacement{40, 24, 400, 26, 14};
inline constexpr int kValueFieldFont = 11;
inline constexpr ControlPlacement kPartNumberPlacement{40, 82, 220, 28, kValueFieldFont};
inline constexpr ControlPlacement kComponentPlacement{276, 82, 484, 28, kValueFieldFont};
inline constexpr ControlPlacement kBackPlacement{624, 528, 150, 50, 18};

// A field's caption sits right above it.
ControlPlacement captionAbove(const ControlPlacement& field);

QLabel* makeCaption(const char* name, const QString& text, QWidget* parent);
// A white, lowered value field with bold text.
QLabel* makeValueField(const char* name, const QColor& colour, QWidget* parent);
// A small white, lowered box whose text is its mark, centred.
QLabel* makeMarkBox(const QString& name, const QColor& colour, QWidget* parent);
// The mark of a box used as a check box, which is "" when off.
inline const QString kCheckPanelOn = QStringLiteral("X");
// Light entry fields and lists with dark text on the dark screens.
void paintAsField(QWidget& field);

// The warning before basic settings, in lines centred with leading blanks.
QString basicSettingWarning();

// A read-only text of many lines with both scroll bars and no word wrap.
QPlainTextEdit* makeTextPage(const char* name, QWidget* parent);

// The heading "INFORMACJE O STEROWNIKU" and the unit's part number and
// component with their captions above them, at the top of a full screen; the
// activity light beside them.
class UnitHeader {
public:
    ActivityLight* SC_STATUS;
    QLabel* L_INFORMACJE;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* P_IDENT;
    QLabel* P_KOMPONENT;

protected:
    explicit UnitHeader(QWidget* panel);
    void placeUnitHeader();
    // The part number and component as the function menu shows them.
    void copyUnitIdentification();
};

// The unit's identification as the function menu received it with the
// latest identification event; empty without a menu.
const ControlUnitIdentification& menuIdentification();

// The vehicle data dialog of the printout, modal, until it has closed; the
// report takes its lines from the screen that opened it.
void openVehicleDataDialog(ReportMode mode);

}  // namespace hd
