#include "app/settings_dialog.h"

#include <QCloseEvent>
#include <QLinearGradient>
#include <QPainter>

#include "app/main_form.h"
#include "app/screen_controls.h"
#include "app/screen_library.h"
#include "screens/full_screen.h"
#include "session/session_context.h"

namespace hd {
namespace {

const QColor kGradientTop(255, 255, 255);
const QColor kGradientBottom(206, 214, 224);
const QColor kEdge(96, 108, 124);
const QColor kText(24, 32, 44);

}  // namespace

SettingsDialog::SettingsDialog(const QString& objectName, const QString& title,
                               const QString& heading)
    : Label1(makeDialogLabel(QStringLiteral("Label1"), heading, this, true, Qt::AlignCenter)),
      B_OK(new ShapeButton(QStringLiteral("B_OK"), QStringLiteral("Ok"), this)),
      B_ANULUJ(new ShapeButton(QStringLiteral("B_ANULUJ"), QStringLiteral("Anuluj"), this)),
      OpenTimer(makeScreenTimer(QStringLiteral("OpenTimer"), this)) {
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    connect(OpenTimer, &QTimer::timeout, this, &SettingsDialog::showModally);
    connect(B_OK, &QAbstractButton::clicked, this, [this] { B_OKClick(); });
    connect(B_ANULUJ, &QAbstractButton::clicked, this, &SettingsDialog::B_ANULUJClick);
}

QLabel* SettingsDialog::makeDialogLabel(const QString& objectName, const QString& text,
                                        QWidget* parent, bool bold, Qt::Alignment alignment) {
    return makeLabel(objectName, text, parent,
                     {.colour = kText, .bold = bold, .alignment = alignment});
}

void SettingsDialog::showModally() {
    setWindowModality(Qt::ApplicationModal);
    show();
}

void SettingsDialog::placeScaled(QWidget& control, const ControlPlacement& design) {
    place(control, scaledToWindow(design));
}

void SettingsDialog::layoutDialog(const DialogDesign& design) {
    const ControlPlacement client =
        scaledToWindow({0, 0, design.client.width(), design.client.height(), 0});
    setFixedSize(client.width, client.height);
    placeScaled(*Label1, design.heading);
    placeScaled(*B_OK, design.ok);
    placeScaled(*B_ANULUJ, design.cancel);
    for (ShapeButton* button : {B_OK, B_ANULUJ})
        button->setFace(screenPicture(slot::kSettingsDialogButton));
    const QRect main = sessionContext().mainForm().geometry();
    move(main.center() - rect().center());
}

void SettingsDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, kGradientTop);
    fill.setColorAt(1, kGradientBottom);
    painter.fillRect(rect(), fill);
    painter.setPen(kEdge);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    setVisibleFlag(true);
    FormShow();
    raise();
    activateWindow();
}

void SettingsDialog::closeEvent(QCloseEvent* event) {
    setVisibleFlag(false);
    QWidget::closeEvent(event);
}

}  // namespace hd
