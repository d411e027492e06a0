/*
 * Builds the main screen's controls, lays them out for the current window size whenever the
 * program shows it, and saves that size when it closes. The constructor only creates and wires the
 * widgets at a default size. applyLayout then sizes the window, panel and buttons and takes their
 * pictures from the screen library, so that library must be loaded before the form is shown. The
 * buttons open other screens through the ScreenSet, which only a reference keeps, so it must
 * outlive the form.
 */
#include "shell/main_form.h"

#include <QCloseEvent>
#include <QScreen>
#include <array>
#include <string>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/file_locations.h"
#include "config/global_settings.h"
#include "link/port/trace.h"
#include "shell/layout.h"
#include "shell/message_box.h"
#include "shell/screen_library.h"
#include "shell/screen_set.h"

namespace hd {
namespace {

// The 800 x 600 design.
constexpr ControlPlacement kSzybkie{62, 193, 323, 108, 28};
constexpr ControlPlacement kWolne{62, 342, 323, 108, 28};
// Only width, height and font size of this entry are used. Left and top are overwritten from
// kSmallButtonPlaces.
constexpr ControlPlacement kSmallButton{0, 0, 150, 50, 18};  // placed by window size, below

// The places of "Opcje", "Pomoc" and "Koniec" are set for each window size:
// the scaled design would put them up to two pixels higher or one further left.
constexpr std::array<std::array<QPoint, 3>, kWindowSizes.size()> kSmallButtonPlaces{{
    {{{464, 528}, {304, 528}, {624, 528}}},
    {{{594, 677}, {389, 677}, {799, 677}}},
    {{{743, 844}, {487, 844}, {999, 844}}},
}};

}  // namespace

// Tlo and the buttons receive Panel as their parent in these initialisers. This works only because
// Panel is declared before them in the class; moving its declaration would hand them an
// uninitialised pointer.
TForm1::TForm1(const ScreenSet& screens)
    : Panel(new QWidget(this)),
      Tlo(new BackgroundImage(QStringLiteral("Tlo"), Panel)),
      B_SZYBKIE(new ShapeButton(QStringLiteral("B_SZYBKIE"), QStringLiteral("TRANSMISJA\r\nSZYBKA"),
                                Panel)),
      B_WOLNE(new ShapeButton(QStringLiteral("B_WOLNE"), QStringLiteral("KODY\r\nWOLNE"), Panel)),
      B_OPCJE(new ShapeButton(QStringLiteral("B_OPCJE"), QStringLiteral("Opcje"), Panel)),
      B_POMOC(new ShapeButton(QStringLiteral("B_POMOC"), QStringLiteral("Pomoc"), Panel)),
      B_KONIEC(new ShapeButton(QStringLiteral("B_KONIEC"), QStringLiteral("Koniec"), Panel)),
      Timer(new QTimer(this)),
      screens_(screens) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Harmodyne"));
    setWindowFlag(Qt::FramelessWindowHint);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // A starting size only; applyLayout fixes the window to the configured one.
    resize(kWindowSizes.front().width, kWindowSizes.front().height);

    Panel->setObjectName(QStringLiteral("Panel"));
    Timer->setObjectName(QStringLiteral("Timer"));
    // The timer is not started here.
    Timer->setInterval(1);

    connect(B_SZYBKIE, &QAbstractButton::clicked, this, &TForm1::B_SZYBKIEClick);
    connect(B_WOLNE, &QAbstractButton::clicked, this, &TForm1::B_WOLNEClick);
    connect(B_OPCJE, &QAbstractButton::clicked, this, &TForm1::B_OPCJEClick);
    connect(B_POMOC, &QAbstractButton::clicked, this, &TForm1::B_POMOCClick);
    connect(B_KONIEC, &QAbstractButton::clicked, this, &TForm1::B_KONIECClick);
}

void TForm1::applyLayout() {
    setFixedSize(globalSettings.windowWidth, globalSettings.windowHeight);
    Panel->setGeometry(scaledDesignArea());
    Tlo->setGeometry(Panel->rect());
    // The pictures come from the loaded screen library. With no library loaded they are null
    // pictures, and the panel paints black.
    Tlo->setPicture(screenPicture(slot::kMainBackground));

    placeScaled(*B_SZYBKIE, kSzybkie);
    placeScaled(*B_WOLNE, kWolne);
    for (ShapeButton* large : {B_SZYBKIE, B_WOLNE})
        large->setFace(screenPicture(slot::kLargeButton));
    // Each button takes its own left and top from the table row, while size and font stay scaled.
    // At width 1024, for example, the buttons are 192 x 64 with a font of 23 points, which is 31
    // pixels.
    const std::array<QPoint, 3>& places = rowForWindowSize(kSmallButtonPlaces);
    const std::array smallButtons{B_OPCJE, B_POMOC, B_KONIEC};
    ControlPlacement small = scaledToWindow(kSmallButton);
    for (size_t button = 0; button < smallButtons.size(); ++button) {
        small.left = places[button].x();
        small.top = places[button].y();
        place(*smallButtons[button], small);
        smallButtons[button]->setFace(screenPicture(slot::kSmallButton));
    }

    // screen() can be null before the window is on a display; the position is then left unchanged.
    // Centring uses the fixed size set above.
    if (const QScreen* display = screen()) {
        const QRect area = display->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only non-spontaneous shows, those the program itself asks for, run FormShow. Each such show
    // lays the screen out again and rereads the configuration.
    if (!event->spontaneous()) FormShow();
}

void TForm1::FormShow() {
    applyLayout();
    // A missing connection-way key falls back to kDefaultConnectionWay.
    const ConfigFile config = ConfigFile::load(fileLocations().configFileToRead());
    applyConnectionWay(
        config.value(config::kSectionConnection, config::kKeyConnectionWay, kDefaultConnectionWay),
        globalSettings);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The signal goes out before FormClose, so receivers can end the session and close their
    // screens while the library their pictures come from is still loaded.
    emit closing();
    FormClose();
    QWidget::closeEvent(event);
}

// Ending the program: the window size is kept for the next start.
void TForm1::FormClose() {
    // Any exception is only reported, so that closeEvent always reaches the base class.
    try {
        saveWindowSize();
        screenLibrary().unload();
    } catch (...) {
        // The program ends either way.
        reportDroppedFailure("closing the main screen");
    }
}

// The size the program laid itself out for, not the window's geometry: a
// window manager that ignores the fixed size may have given it another, which
// the next start would refuse. A configuration file that could not be read is
// left as it is, and the user is told.
void TForm1::saveWindowSize() {
    // Values are read from configFileToRead but written to configFile. Every other value read is
    // carried over to the written file together with the new width and height.
    ConfigFile config = ConfigFile::load(fileLocations().configFileToRead());
    config.setValue(config::kSectionConfiguration, config::kKeyWidth,
                    std::to_string(globalSettings.windowWidth));
    config.setValue(config::kSectionConfiguration, config::kKeyHeight,
                    std::to_string(globalSettings.windowHeight));
    const std::filesystem::path& file = fileLocations().configFile();
    // On failure, saveFailure gives the reason that is appended to the message.
    if (!config.save(file))
        showMessage(kMessageCaption,
                    QStringLiteral("Nie udało się zapisać wielkości okna programu w pliku "
                                   "konfiguracji.\n\n") +
                        QString::fromStdString(config.saveFailure(file)),
                    QMessageBox::Critical);
}

void TForm1::B_SZYBKIEClick() {
    screens_.show(ScreenRole::ControlUnitSelection);
}

void TForm1::B_WOLNEClick() {
    screens_.show(ScreenRole::SlowCodeChoice);
}

void TForm1::B_OPCJEClick() {
    // Options and help are shown application-modal, so the main screen takes no input until they
    // close. The two transmission screens are shown plainly.
    screens_.showModal(ScreenRole::OptionsMenu);
}

void TForm1::B_POMOCClick() {
    screens_.showModal(ScreenRole::Help);
}

void TForm1::B_KONIECClick() {
    // close() passes through closeEvent, so the closing signal and the size saving happen here as
    // well.
    close();
}

}  // namespace hd
