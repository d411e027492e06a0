/*
 * Collects the widget factories and placement helpers shared by the diagnostic screens. Fields are
 * painted light with dark text against the dark screens. `UnitHeader` builds the heading, the
 * identification fields and the activity light on a given panel, and places them from the shared
 * design placements. `copyUnitIdentification` and `menuIdentification` read the function menu
 * screen found in the session's screen set. `openVehicleDataDialog` sets the report mode and waits
 * on the modal dialog.
 */
#include "screens/kit/screen_fields.h"

#include "dispatch/dispatch_actions.h"
#include "dispatch/event_loop_wait.h"
#include "dispatch/session_context.h"
#include "screens/kit/full_screen.h"
#include "shell/screen_controls.h"

namespace hd {
namespace {

// Both values are in design units, scaled later like the placements.
constexpr int kCaptionHeight = 18;
constexpr int kCaptionFont = 9;

const QColor kFieldText(20, 32, 44);
const QColor kSelection(46, 128, 176);

}  // namespace

ControlPlacement captionAbove(const ControlPlacement& field) {
    // For `kPartNumberPlacement` (top 82), the caption gets top 64, height 18, and the same left
    // and width.
    return {field.left, field.top - kCaptionHeight, field.width, kCaptionHeight, kCaptionFont};
}

QLabel* makeCaption(const char* name, const QString& text, QWidget* parent) {
    return makeLabel(QString::fromLatin1(name), text, parent, {.colour = kLabelColour});
}

QLabel* makeValueField(const char* name, const QColor& colour, QWidget* parent) {
    QLabel* field = makeLabel(QString::fromLatin1(name), {}, parent, {.colour = colour});
    // A sunken frame, and auto-fill with a white Window colour, make the field white over the dark
    // background.
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    field->setIndent(6);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Window, Qt::white);
    field->setPalette(palette);
    field->setAutoFillBackground(true);
    return field;
}

QLabel* makeMarkBox(const QString& name, const QColor& colour, QWidget* parent) {
    QLabel* box = makeLabel(name, {}, parent, {.colour = colour, .alignment = Qt::AlignCenter});
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, Qt::white);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    return box;
}

// The three background roles share one light colour, so line edits, lists and button-drawn parts
// look alike.
void paintAsField(QWidget& field) {
    QPalette palette = field.palette();
    for (const auto role : {QPalette::Base, QPalette::Button, QPalette::Window})
        palette.setColor(role, QColor(244, 247, 250));
    for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(role, kFieldText);
    palette.setColor(QPalette::Highlight, kSelection);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    field.setPalette(palette);
}

// The leading blanks centre the first and last lines; the two middle lines are not padded.
QString basicSettingWarning() {
    return QString(72, QLatin1Char(' ')) + QStringLiteral("Uwaga!\n") +
           QStringLiteral(
               "Po wyborze numeru bloku nastaw podstawowych i naciśnięciu klawisza "
               "\"Przejdź do bloku\", nastąpi\n"
               "natychmiastowe uruchomienie procedur kalibracji elementów. Przed "
               "wykonaniem tej operacji należy\n") +
           QString(43, QLatin1Char(' ')) +
           QStringLiteral("zapoznać się z instrukcją serwisową pojazdu!");
}

QPlainTextEdit* makeTextPage(const char* name, QWidget* parent) {
    auto* page = new QPlainTextEdit(parent);
    page->setObjectName(QString::fromLatin1(name));
    page->setReadOnly(true);
    // Without wrapping, long lines scroll sideways instead of breaking.
    page->setLineWrapMode(QPlainTextEdit::NoWrap);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page->setFont(QFont(QStringLiteral("Arial")));
    QPalette palette = page->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Window, QColor(232, 232, 232));  // the corner between the bars
    page->setPalette(palette);
    return page;
}

// Every widget is parented to `panel`, so Qt deletes them together with it.
UnitHeader::UnitHeader(QWidget* panel)
    : SC_STATUS(new ActivityLight(QStringLiteral("SC_STATUS"), panel)),
      L_INFORMACJE(makeLabel(QStringLiteral("L_INFORMACJE"),
                             QStringLiteral("INFORMACJE O STEROWNIKU"), panel,
                             {.colour = kHeadingColour})),
      Label1(makeCaption("Label1", QStringLiteral("Numer identyfikacyjny"), panel)),
      Label2(makeCaption("Label2", QStringLiteral("Komponent"), panel)),
      P_IDENT(makeValueField("P_IDENT", kIdentificationColour, panel)),
      P_KOMPONENT(makeValueField("P_KOMPONENT", kIdentificationColour, panel)) {}

void UnitHeader::placeUnitHeader() {
    // The light is set with `setGeometry`, not `place`, since it shows no text and keeps its font.
    const ControlPlacement lamp = scaledToWindow(kLightPlacement);
    SC_STATUS->setGeometry(lamp.left, lamp.top, lamp.width, lamp.height);
    const std::pair<QLabel*, ControlPlacement> placements[] = {
        {L_INFORMACJE, kInformationPlacement}, {Label1, captionAbove(kPartNumberPlacement)},
        {P_IDENT, kPartNumberPlacement},       {Label2, captionAbove(kComponentPlacement)},
        {P_KOMPONENT, kComponentPlacement},
    };
    // Each caption is placed directly above its field.
    for (const auto& [label, placement] : placements)
        place(*label, scaledToWindow(placement));
}

void UnitHeader::copyUnitIdentification() {
    const auto* menu =
        findScreen<FunctionMenuTarget>(sessionContext().screens(), ScreenRole::FunctionMenu);
    // Without a menu, the fields keep their earlier text.
    if (!menu) return;
    P_IDENT->setText(menu->panelText(MenuPanel::PartNumber));
    P_KOMPONENT->setText(menu->panelText(MenuPanel::Component));
}

const ControlUnitIdentification& menuIdentification() {
    // A static empty instance, so the returned reference stays valid when no menu exists.
    static const ControlUnitIdentification none;
    const auto* menu =
        findScreen<FunctionMenuTarget>(sessionContext().screens(), ScreenRole::FunctionMenu);
    return menu ? menu->unitIdentification() : none;
}

void openVehicleDataDialog(ReportMode mode) {
    const ScreenSet& screens = sessionContext().screens();
    auto* dialog = findScreen<VehicleDataTarget>(screens, ScreenRole::VehicleData);
    // Nothing opens when no vehicle data screen is registered.
    if (!dialog) return;
    dialog->setReportMode(mode);
    // Runs a local event loop and returns only once the dialog has closed.
    showModalAndWait(*screens.find(ScreenRole::VehicleData));
}

}  // namespace hd
