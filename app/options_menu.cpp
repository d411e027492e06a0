#include "app/options_menu.h"

#include <QPainter>
#include <QShowEvent>
#include <array>

#include "config/file_locations.h"
#include "config/global_settings.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "shell/file_dialog.h"
#include "shell/layout.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_library.h"
#include "shell/screen_set.h"

namespace hd {
namespace {

const QColor kMenuGrey(128, 128, 128);
const QColor kArrowRed(220, 30, 30);

// One button of the 800 x 600 design; the buttons follow without gaps and
// the menu is as large as they are.
constexpr ControlPlacement kButton{0, 0, 200, 36, 12};

// The menu's place over the main screen's panel, just above "Opcje", is set
// for each window size: the scaled design would lie up to four pixels higher.
constexpr std::array<QPoint, kWindowSizes.size()> kOffsets{{{439, 331}, {561, 424}, {702, 533}}};

// A menu entry that leads further has a red arrow at its left end.
class ArrowButton : public ShapeButton {
public:
    using ShapeButton::ShapeButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        ShapeButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(kDisabledButtonOpacity);
        // Small and near the edge, clear of the longest caption.
        const double length = height() * 0.18;
        const double halfHeight = height() * 0.14;
        const QPointF tip(height() * 0.1 + length, height() / 2.0 - 1);
        const std::array arrow{tip, tip + QPointF(-length, -halfHeight),
                               tip + QPointF(-length, halfHeight)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(kArrowRed);
        painter.drawPolygon(arrow.data(), static_cast<int>(arrow.size()));
    }
};

const ScreenSet& screens() {
    return sessionContext().screens();
}

}  // namespace

TForm_Opcje::TForm_Opcje()
    : B_SPOSOB(
          new ArrowButton(QStringLiteral("B_SPOSOB"), QStringLiteral("Sposób połączenia"), this)),
      B_KONFIG(new ArrowButton(QStringLiteral("B_KONFIG"), QStringLiteral("Konfiguracja wydruku"),
                               this)),
      B_DRUKUJ(new ArrowButton(QStringLiteral("B_DRUKUJ"), QStringLiteral("Drukuj z pliku"), this)),
      B_WIELKOSC(
          new ArrowButton(QStringLiteral("B_WIELKOSC"), QStringLiteral("Wielkość okna"), this)),
      B_WYJDZ(new ShapeButton(QStringLiteral("B_WYJDZ"), QStringLiteral("Wyjdź"), this)) {
    setObjectName(QStringLiteral("Form_Opcje"));
    setWindowTitle(QStringLiteral("Opcje"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kMenuGrey);
    setPalette(grey);
    setAutoFillBackground(true);

    connect(B_SPOSOB, &QAbstractButton::clicked, this,
            [this] { openDialog(ScreenRole::ConnectionWay); });
    connect(B_KONFIG, &QAbstractButton::clicked, this,
            [this] { openDialog(ScreenRole::HeaderLines); });
    connect(B_DRUKUJ, &QAbstractButton::clicked, this, &TForm_Opcje::B_DRUKUJClick);
    connect(B_WIELKOSC, &QAbstractButton::clicked, this,
            [this] { openDialog(ScreenRole::WindowSize); });
    connect(B_WYJDZ, &QAbstractButton::clicked, this, &QWidget::close);
}

void TForm_Opcje::applyLayout() {
    const std::array buttons{B_SPOSOB, B_KONFIG, B_DRUKUJ, B_WIELKOSC, B_WYJDZ};
    ControlPlacement placement = scaledToWindow(kButton);
    setFixedSize(placement.width, placement.height * static_cast<int>(buttons.size()));
    const TForm1& main = sessionContext().mainForm();
    move(main.pos() + main.Panel->pos() + rowForWindowSize(kOffsets));
    for (ShapeButton* button : buttons) {
        place(*button, placement);
        button->setFace(screenPicture(slot::kOptionsButton));
        placement.top += placement.height;
    }
}

void TForm_Opcje::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// The printout is created after the menu, so its state is only known here.
void TForm_Opcje::FormShow() {
    applyLayout();
    B_DRUKUJ->setEnabled(globalSettings.printingAvailable == 1);
    raise();
    activateWindow();
}

void TForm_Opcje::openDialog(ScreenRole role) {
    if (auto* dialog = findScreen<TimedDialogTarget>(screens(), role)) dialog->startOpenTimer();
    close();
}

void TForm_Opcje::B_DRUKUJClick() {
    const QString path = chooseFile(
        {.kind = FileDialogRequest::Kind::Open,
         .title = QStringLiteral("Drukuj z pliku"),
         .folder = QString::fromStdString(fileLocations().writableFile("Wydruki").string()),
         .filter = QStringLiteral("pliki wydruków (*.dts)"),
         .defaultSuffix = QStringLiteral("dts")});
    // The menu goes first, so that nothing of it stays over the preview.
    close();
    if (path.isEmpty()) return;
    auto* printout = findScreen<PrintoutTarget>(screens(), ScreenRole::Printout);
    if (printout && !printout->previewReportFile(path))
        showMessage(kMessageCaption,
                    QStringLiteral("Nie można otworzyć pliku wydruku:\n%1").arg(path),
                    QMessageBox::Critical);
}

}  // namespace hd
