/*
 * Builds the frame of the small dialogs. The constructor makes the heading and the two buttons,
 * connecting "Ok" to the subclass's B_OKClick and "Anuluj" to B_ANULUJClick. layoutFrame sizes and
 * places them from a DialogDesign, and paintEvent draws the gradient fill. Showing runs through
 * showEvent, which sets the visible flag, calls the subclass's FormShow and brings the window to
 * the front; closeEvent clears the flag. makeOpenTimer connects a screen timer to showModally, so
 * a dialog can open on a later timeout.
 */
#include "screens/kit/small_dialog.h"

#include <QCloseEvent>
#include <QLinearGradient>
#include <QPainter>

#include "dispatch/session_context.h"
#include "shell/main_form.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QColor kFillTop(255, 255, 255);
const QColor kEdge(96, 108, 124);

}  // namespace

void paintDialogFill(QWidget& dialog, const QColor& fillBottom) {
    QPainter painter(&dialog);
    QLinearGradient fill(0, 0, 0, dialog.height());
    fill.setColorAt(0, kFillTop);
    fill.setColorAt(1, fillBottom);
    painter.fillRect(dialog.rect(), fill);
    painter.setPen(kEdge);
    // The rectangle is shrunk by one pixel on the right and bottom so that the one-pixel edge is
    // drawn inside the widget on all four sides.
    painter.drawRect(dialog.rect().adjusted(0, 0, -1, -1));
}

void centreOnMainScreen(QWidget& dialog) {
    const QRect main = sessionContext().mainForm().geometry();
    // Subtracting the dialog's own centre from the main form's centre gives the top-left that
    // lines the two centres up. For a 380 x 228 dialog, whose rect centre is (189, 113), over a
    // form centred at (400, 300), the dialog moves to (211, 187).
    dialog.move(main.center() - dialog.rect().center());
}

SmallDialog::SmallDialog(const QString& objectName, const QString& title, const QString& heading,
                         const DialogLook& look)
    : Label1(makeLabel(QStringLiteral("Label1"), heading, this,
                       {.colour = look.heading, .alignment = Qt::AlignCenter})),
      B_OK(new ShapeButton(QStringLiteral("B_OK"), QStringLiteral("Ok"), this)),
      B_ANULUJ(new ShapeButton(QStringLiteral("B_ANULUJ"), QStringLiteral("Anuluj"), this)),
      fillBottom_(look.fillBottom) {
    setObjectName(objectName);
    setWindowTitle(title);
    // The window has no system frame, so the only edge is the one paintEvent draws.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The lambda reaches whatever B_OKClick the concrete dialog overrides.
    connect(B_OK, &QAbstractButton::clicked, this, [this] { B_OKClick(); });
    connect(B_ANULUJ, &QAbstractButton::clicked, this, &SmallDialog::B_ANULUJClick);
}

QTimer* SmallDialog::makeOpenTimer() {
    QTimer* timer = makeScreenTimer(QStringLiteral("OpenTimer"), this);
    connect(timer, &QTimer::timeout, this, &SmallDialog::showModally);
    return timer;
}

void SmallDialog::showModally() {
    // While the dialog is shown, no other window of the program takes input.
    setWindowModality(Qt::ApplicationModal);
    show();
}

void SmallDialog::layoutFrame(const DialogDesign& design) {
    setFixedSize(scaledToWindow(design.client));
    placeScaled(*Label1, design.heading);
    placeScaled(*B_OK, design.ok);
    placeScaled(*B_ANULUJ, design.cancel);
    // Both buttons get the settings-dialog face here; a dialog that wants another face sets it
    // after calling layoutFrame.
    for (ShapeButton* button : {B_OK, B_ANULUJ})
        button->setFace(screenPicture(slot::kSettingsDialogButton));
    centreOnMainScreen(*this);
}

void SmallDialog::paintEvent(QPaintEvent*) {
    paintDialogFill(*this, fillBottom_);
}

void SmallDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Returning here means only the program's own show() runs FormShow, so the fields are
    // not laid out and reset again.
    if (event->spontaneous()) return;
    markShown(true);
    FormShow();
    raise();
    activateWindow();
}

void SmallDialog::closeEvent(QCloseEvent* event) {
    // The flag is cleared on every close, including the one B_ANULUJClick makes.
    markShown(false);
    QWidget::closeEvent(event);
}

}  // namespace hd
