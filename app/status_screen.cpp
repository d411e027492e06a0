/*
 * Builds a frameless, always-on-top window with rounded corners that sits at a fixed offset over
 * the main screen's panel. Its timers call show() and close() directly. Each show that the program
 * asks for (not one from the window system) lays the screen out again for the current window size,
 * hides the function menu's information label, and fills in the port, the address and the name. It
 * then resets the attempt count to 1 and writes the first attempt line. countAttempt and
 * showAttemptLine carry the later attempts, and closing brings the menu's label back.
 */
#include "app/status_screen.h"

#include <QCloseEvent>
#include <QPainterPath>
#include <array>
#include <string>

#include "config/global_settings.h"
#include "data/control_unit_catalogue.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "link/port/port_setting.h"
#include "session/connection_attempts.h"
#include "shell/layout.h"
#include "shell/main_form.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// Text colour of the three value labels, used by makeValueLabel.
const QColor kValueColour(50, 120, 0);
// The values sit on light fields, where the dark green reads well.
const QColor kValueField(236, 241, 246);

// The 800 x 600 design.
constexpr QSize kClient{720, 173};
// Half of each side becomes a corner radius in applyLayout: at the design size 29 x 27 gives radii
// of 14.5 and 13.5 pixels.
constexpr QSize kCorner{29, 27};  // the ellipse that rounds the window's corners
constexpr ControlPlacement kTitle{0, 8, 720, 28, 18};
constexpr ControlPlacement kCloseButton{682, 9, 25, 25, 0};
constexpr int kLabelsLeft = 125;
constexpr int kValuesLeft = 309;
// Tops of the port, name and address rows, in that order, before scaling; the label and the value
// of a row share the top.
constexpr std::array kRowTops{53, 83, 113};
constexpr int kRowFont = 14;
constexpr ControlPlacement kAttempt{0, 0, 720, 20, 12};  // its top by window size, below

// The screen's place over the main screen's panel and the attempt line's top
// are set for each window size: the scaled design would lie up to two pixels
// further left and higher.
struct StatusPlace {
    QPoint offset;
    int attemptTop;
};

// Sized to kWindowSizes, with one place per window size, picked by rowForWindowSize in
// applyLayout; for example, the first row offsets the screen by (39, 163) from the panel and puts
// the attempt line at 148.
constexpr std::array<StatusPlace, kWindowSizes.size()> kPlaces{{
    {{39, 163}, 148},
    {{51, 209}, 191},
    {{63, 261}, 236},
}};

// Callers check the result for null before using it.
FunctionMenuTarget* functionMenu() {
    return findScreen<FunctionMenuTarget>(sessionContext().screens(), ScreenRole::FunctionMenu);
}

// "USB" for the FTDI interface, any other port as its setting is written.
QString portText(const std::string& setting) {
    // A setting that does not parse, or parses to a kind other than USB, is shown exactly as
    // written.
    const auto port = parsePortSetting(setting);
    if (port && port->kind == PortSetting::Kind::Usb) return QStringLiteral("USB");
    return QString::fromStdString(setting);
}

// setAutoFillBackground is what makes the palette's Window colour paint the light field; without
// it the field would stay transparent over the background picture.
QLabel* makeValueLabel(const QString& objectName, const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(objectName, text, parent, {.colour = kValueColour});
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, kValueField);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

}  // namespace

// Only the widgets are created here; their geometry and pictures come from applyLayout at each
// show, since the window size can change between shows.
TForm_Status::TForm_Status()
    : Tlo(new BackgroundImage(QStringLiteral("Tlo"), this)),
      L_STATUS(makeLabel(QStringLiteral("L_STATUS"), QStringLiteral("Status połączenia"), this,
                         {.alignment = Qt::AlignCenter})),
      Label1(makeLabel(QStringLiteral("Label1"), QStringLiteral("Port komunikacyjny:"), this,
                       {.bold = false})),
      Label2(makeLabel(QStringLiteral("Label2"), QStringLiteral("Nazwa sterownika:"), this,
                       {.bold = false})),
      Label3(makeLabel(QStringLiteral("Label3"), QStringLiteral("Adres sterownika: "), this,
                       {.bold = false})),
      L_PORT(makeValueLabel(QStringLiteral("L_PORT"), QStringLiteral("USB"), this)),
      L_NAZWA(makeValueLabel(QStringLiteral("L_NAZWA"), {}, this)),
      L_ADRES(makeValueLabel(QStringLiteral("L_ADRES"), {}, this)),
      L_PROBA(makeLabel(QStringLiteral("L_PROBA"), {}, this, {.alignment = Qt::AlignCenter})),
      B_CLOSE(new ShapeButton(QStringLiteral("B_CLOSE"), {}, this)),
      TimerOpen(makeScreenTimer(QStringLiteral("TimerOpen"), this)),
      TimerClose(makeScreenTimer(QStringLiteral("TimerClose"), this)) {
    setObjectName(QStringLiteral("Form_Status"));
    setWindowTitle(QStringLiteral("Status połączenia"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Lets clicks pass through the background picture to the window beneath it.
    Tlo->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(TimerOpen, &QTimer::timeout, this, &QWidget::show);
    connect(TimerClose, &QTimer::timeout, this, &QWidget::close);
    connect(B_CLOSE, &QAbstractButton::clicked, this, &TForm_Status::B_CLOSEClick);
}

void TForm_Status::applyLayout() {
    const StatusPlace& perSize = rowForWindowSize(kPlaces);
    const QSize client = scaledToWindow(kClient);
    setFixedSize(client);
    const QSize corner = scaledToWindow(kCorner);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), client), corner.width() / 2.0,
                           corner.height() / 2.0);
    // The mask clips the window to the rounded rectangle; the path is flattened to a polygon and
    // rounded to whole pixels for QRegion.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));

    const TForm1& main = sessionContext().mainForm();
    // The main screen's position, plus the panel's position within it, plus the per-size offset.
    move(main.pos() + main.Panel->pos() + perSize.offset);

    Tlo->setGeometry(rect());
    Tlo->setPicture(screenPicture(slot::kStatusBackground));
    placeScaled(*L_STATUS, kTitle);
    const int labelsLeft = scaledToWindow(kLabelsLeft);
    const int valuesLeft = scaledToWindow(kValuesLeft);
    const int rowFont = scaledToWindow(kRowFont);
    // The row is one and a half times the font's pixel height; a font of 20 pixels gives a row of
    // 30.
    const int rowHeight = fontPixels(rowFont) * 3 / 2;
    // Leaves a right margin equal to the labels' left margin: at the design size the values run
    // 720 - 309 - 125 = 286 pixels and end 125 pixels from the right edge.
    const int valueWidth = client.width() - valuesLeft - labelsLeft;
    const std::array labels{Label1, Label2, Label3};
    const std::array values{L_PORT, L_NAZWA, L_ADRES};
    for (size_t row = 0; row < labels.size(); ++row) {
        const int top = scaledToWindow(kRowTops[row]);
        place(*labels[row], {labelsLeft, top, valuesLeft - labelsLeft, rowHeight, rowFont});
        place(*values[row], {valuesLeft, top, valueWidth, rowHeight, rowFont});
        // Sets the value text a quarter row in from the edge of its field.
        values[row]->setIndent(rowHeight / 4);
    }
    ControlPlacement attempt = scaledToWindow(kAttempt);
    // The scaled top is replaced by the per-size table value, since scaling would place the line
    // up to two pixels too high.
    attempt.top = perSize.attemptTop;
    place(*L_PROBA, attempt);
    const ControlPlacement close = scaledToWindow(kCloseButton);
    B_CLOSE->setGeometry(close.left, close.top, close.width, close.height);
    B_CLOSE->setFace(screenPicture(slot::kStatusClose));
}

void TForm_Status::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore; only an
    // explicit show() lays the screen out again and resets the attempt count.
    if (!event->spontaneous()) FormShow();
}

void TForm_Status::FormShow() {
    setVisibleFlag(true);
    applyLayout();
    raise();
    if (FunctionMenuTarget* menu = functionMenu()) menu->setInformationLabelShown(false);
    L_PORT->setText(portText(globalSettings.portSetting));
    const uint8_t address = sessionContext().session().controlUnitAddress;
    // Two uppercase hex digits with zero padding, so address 3 shows as "03" and 0x1f shows as
    // "1F".
    L_ADRES->setText(QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper());
    const std::string_view name = controlUnitName(address);
    L_NAZWA->setText(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // The count restarts at every show, so the first countAttempt after a show returns 2.
    attempts_ = 1;
    // When attemptLine gives nothing, the line keeps its previous text.
    if (const auto line = attemptLine(globalSettings.connectionMethod, address, attempts_))
        L_PROBA->setText(QString::fromStdString(*line));
}

void TForm_Status::showAttemptLine(const QString& line) {
    L_PROBA->setText(line);
    // repaint() paints at once, so the line appears even if the user-interface thread stays busy
    // before it returns to the event loop.
    L_PROBA->repaint();
}

void TForm_Status::closeEvent(QCloseEvent* event) {
    // Brings the function menu's information label back before the base class handles the close.
    FormClose();
    QWidget::closeEvent(event);
}

void TForm_Status::FormClose() {
    setVisibleFlag(false);
    if (FunctionMenuTarget* menu = functionMenu()) menu->setInformationLabelShown(true);
}

// Does not close this window itself; it asks the function menu to leave, and only when the menu's
// visible flag is set.
void TForm_Status::B_CLOSEClick() {
    FunctionMenuTarget* menu = functionMenu();
    if (menu && menu->visibleFlag()) menu->pressLeaveButton();
}

}  // namespace hd
