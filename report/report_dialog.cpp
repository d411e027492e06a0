#include "report/report_dialog.h"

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

// The 800 x 600 design; the larger windows scale it by 1.28 and 1.6.
constexpr int kDesignWidth = 420;
constexpr int kDesignHeight = 227;
constexpr ControlPlacement kTitle{0, 8, kDesignWidth, 24, 13};
constexpr ControlPlacement kHint{10, 34, kDesignWidth - 20, 34, 9};
constexpr ControlPlacement kOk{95, 186, 110, 30, 10};
constexpr ControlPlacement kCancel{215, 186, 110, 30, 10};
constexpr int kFirstRowTop = 74;
constexpr int kRowStep = 27;
constexpr int kRowHeight = 24;
constexpr int kRowFont = 10;
constexpr int kEditRight = kDesignWidth - 14;

const QColor kFillTop(255, 255, 255);
const QColor kFillBottom(210, 219, 230);
const QColor kEdge(96, 108, 124);
const QColor kTitleColour(20, 48, 92);
const QColor kHintColour(40, 46, 56);
const QColor kEditText(50, 120, 0);

void placeScaled(QWidget& control, const ControlPlacement& design) {
    place(control, scaledToWindow(design));
}

}  // namespace

ReportDialog::ReportDialog(const QString& objectName, const QString& title)
    : Label1(makeLabel(QStringLiteral("Label1"), title, this,
                       {.colour = kTitleColour, .alignment = Qt::AlignCenter})),
      L_OPIS(makeLabel(QStringLiteral("L_OPIS"), {}, this,
                       {.colour = kHintColour, .bold = false, .alignment = Qt::AlignCenter})),
      B_OK(new ShapeButton(QStringLiteral("B_OK"), QStringLiteral("Ok"), this)),
      B_ANULUJ(new ShapeButton(QStringLiteral("B_ANULUJ"), QStringLiteral("Anuluj"), this)) {
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    connect(B_OK, &QAbstractButton::clicked, this, [this] { B_OKClick(); });
    connect(B_ANULUJ, &QAbstractButton::clicked, this, &ReportDialog::B_ANULUJClick);
}

void ReportDialog::setHint(const QString& hint) {
    L_OPIS->setText(QString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QLineEdit* ReportDialog::makeEdit(const QString& objectName) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    edit->setFont(font);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, kEditText);
    edit->setPalette(palette);
    return edit;
}

void ReportDialog::placeInRow(QWidget& control, size_t row, int left, int right) {
    const int top = kFirstRowTop + static_cast<int>(row) * kRowStep;
    placeScaled(control, {left, top, right - left, kRowHeight, kRowFont});
}

void ReportDialog::layoutDialog(const std::array<QLineEdit*, 4>& edits, int editLeft) {
    const ControlPlacement client = scaledToWindow({0, 0, kDesignWidth, kDesignHeight, 0});
    setFixedSize(client.width, client.height);
    placeScaled(*Label1, kTitle);
    placeScaled(*L_OPIS, kHint);
    for (size_t row = 0; row < edits.size(); ++row)
        placeInRow(*edits[row], row, editLeft, kEditRight);
    placeScaled(*B_OK, kOk);
    placeScaled(*B_ANULUJ, kCancel);
    for (ShapeButton* button : {B_OK, B_ANULUJ})
        button->setFace(screenPicture(slot::kSettingsDialogButton));
    const QRect main = sessionContext().mainForm().geometry();
    move(main.center() - rect().center());
}

void ReportDialog::showModally() {
    setWindowModality(Qt::ApplicationModal);
    show();
}

void ReportDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, kFillTop);
    fill.setColorAt(1, kFillBottom);
    painter.fillRect(rect(), fill);
    painter.setPen(kEdge);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ReportDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    markShown(true);
    FormShow();
    raise();
    activateWindow();
}

void ReportDialog::closeEvent(QCloseEvent* event) {
    markShown(false);
    QWidget::closeEvent(event);
}

}  // namespace hd
