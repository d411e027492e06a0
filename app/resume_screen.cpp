/*
 * Implements the frameless, always-on-top resume screen. TimerOpen's timeout shows it. A
 * non-spontaneous show runs FormShow, which lays the screen out, resets the flags and counter and
 * starts a diagnostic session. Each activation restarts the dot animation. Close requests are
 * refused until markResumedAndClose or breakOff sets resumed_. On close without breakOff, the
 * listed screens that are still visible are restarted after kSettleMs. "Przerwij" breaks off and
 * then closes all screens.
 */
#include "app/resume_screen.h"

#include <QCloseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <array>

#include "dispatch/dispatch_actions.h"
#include "dispatch/session_context.h"
#include "shell/layout.h"
#include "shell/main_form.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// After the link is back the unit gets this long before the screens ask again.
constexpr int kSettleMs = 1500;
// One animation frame per second across four frames, without dots and then with one to three dots,
// so one cycle takes four seconds.
constexpr int kAnimationMs = 1000;
constexpr int kGradientColours = 128;

const QString kResuming = QStringLiteral("Wznawianie połączenia");

// The 800 x 600 design.
constexpr QSize kClient{292, 110};
constexpr ControlPlacement kTitle{0, 10, 292, 23, 12};  // spans the client
// The zero width and height are replaced in applyLayout by the row of kSizes for the current
// window size.
constexpr ControlPlacement kAttempt{69, 40, 0, 0, 10};  // sized by window size, below
constexpr ControlPlacement kBreakButton{76, 70, 140, 30, 10};

// Set for each window size rather than scaled from the design: the title
// keeps its design height at the largest size, and the attempt line has
// sizes of its own.
struct ResumeSizes {
    int titleHeight;
    QSize attempt;
};

// Rows in the order of kWindowSizes; rowForWindowSize picks the row of the current size.
constexpr std::array<ResumeSizes, kWindowSizes.size()> kSizes{{
    {23, {200, 18}},
    {29, {260, 22}},
    {23, {330, 27}},
}};

// The screens whose work starts again on the new link, in this order.
constexpr std::array kRestartedScreens{
    ScreenRole::Adaptation,  ScreenRole::MeasuringBlocks4,   ScreenRole::MeasuringBlocks10,
    ScreenRole::OutputTests, ScreenRole::OutputTestsKwp2000, ScreenRole::Readiness,
    ScreenRole::FaultCodes,  ScreenRole::SingleReading,
};

}  // namespace

TForm_Wznawianie::TForm_Wznawianie()
    : Label1(makeLabel(QStringLiteral("Label1"), QStringLiteral("Komunikacja została przerwana"),
                       this, {.colour = Qt::red, .alignment = Qt::AlignCenter})),
      L_PROBA(makeLabel(QStringLiteral("L_PROBA"), kResuming, this)),
      B_BREAK(new ShapeButton(QStringLiteral("B_BREAK"), QStringLiteral("Przerwij"), this)),
      TimerOpen(makeScreenTimer(QStringLiteral("TimerOpen"), this)),
      Timer(new QTimer(this)) {
    setObjectName(QStringLiteral("Form_Wznawianie"));
    setWindowTitle(QStringLiteral("Wznawianie połączenia"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kAnimationMs);
    connect(TimerOpen, &QTimer::timeout, this, &QWidget::show);
    connect(Timer, &QTimer::timeout, this, &TForm_Wznawianie::TimerTimer);
    connect(B_BREAK, &QAbstractButton::clicked, this, &TForm_Wznawianie::B_BREAKClick);
}

void TForm_Wznawianie::applyLayout() {
    const ResumeSizes& sizes = rowForWindowSize(kSizes);
    setFixedSize(scaledToWindow(kClient));
    ControlPlacement title = scaledToWindow(kTitle);
    // Replaces the scaled title height. For example, the middle size uses 29 pixels whatever the
    // scaling gives.
    title.height = sizes.titleHeight;
    place(*Label1, title);
    ControlPlacement attempt = scaledToWindow(kAttempt);
    attempt.width = sizes.attempt.width();
    attempt.height = sizes.attempt.height();
    place(*L_PROBA, attempt);
    placeScaled(*B_BREAK, kBreakButton);
    B_BREAK->setFace(screenPicture(slot::kDialogButton));
    const QRect main = sessionContext().mainForm().geometry();
    // Centres the screen over the main window.
    move(main.center() - rect().center());
}

void TForm_Wznawianie::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient fade(0, 0, 0, height());
    for (int step = 0; step < kGradientColours; ++step) {
        // The grey rises evenly from 0 at the top to 255 at the bottom. For example, step 64 gives
        // 64*255/127 = 128, at position 64/127.
        const int grey = step * 255 / (kGradientColours - 1);
        fade.setColorAt(static_cast<qreal>(step) / (kGradientColours - 1),
                        QColor(grey, grey, grey));
    }
    painter.fillRect(rect(), fade);
    // A raised edge: light above and left, dark below and right.
    painter.setPen(QColor(255, 255, 255, 160));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(QColor(0, 0, 0, 200));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

void TForm_Wznawianie::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, so it must not start another session.
    if (event->spontaneous()) return;
    FormShow();
    raise();
    activateWindow();
}

void TForm_Wznawianie::FormShow() {
    // Cleared first, so any close request is refused until the reconnection or "Przerwij" sets it
    // again.
    resumed_ = false;
    applyLayout();
    // Starts at 1, so the first countAttempt, a pre-increment, returns 2.
    attempts_ = 1;
    L_PROBA->setText(kResuming);
    setVisibleFlag(true);
    broken_ = false;
    sessionContext().startSession(SessionStart::Diagnostic);
}

void TForm_Wznawianie::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Runs on every activation, so each activation restarts the animation at step 0.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm_Wznawianie::FormActivate() {
    animationStep_ = 0;
    Timer->start();
    raise();
}

void TForm_Wznawianie::TimerTimer() {
    const QString dots(animationStep_, QLatin1Char('.'));
    L_PROBA->setText(animationStep_ == 0 ? kResuming : kResuming + QLatin1Char(' ') + dots);
    // Steps 0..3 repeat. Step 0 shows the text alone, and steps 1..3 show that many dots.
    animationStep_ = (animationStep_ + 1) % 4;
}

void TForm_Wznawianie::markResumedAndClose() {
    resumed_ = true;
    close();
}

void TForm_Wznawianie::breakOff() {
    // Stops a pending open, so the screen does not reappear after giving up.
    TimerOpen->stop();
    resumed_ = true;
    // broken_ makes FormClose skip restarting the screens.
    broken_ = true;
    close();
}

void TForm_Wznawianie::B_BREAKClick() {
    breakOff();
    // The resume screen is closed by breakOff before all the other screens are closed.
    closeAllScreens(sessionContext());
}

// Only the reconnection or "Przerwij" closes the screen.
void TForm_Wznawianie::closeEvent(QCloseEvent* event) {
    if (!resumed_) {
        // Without resumed_ the close request is ignored and the screen stays open.
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TForm_Wznawianie::FormClose() {
    setVisibleFlag(false);
    Timer->stop();
    if (broken_) return;
    // The screen goes at once; the pause runs on the event loop behind it.
    QTimer::singleShot(kSettleMs, Qt::PreciseTimer, this, &TForm_Wznawianie::restartOpenScreens);
}

void TForm_Wznawianie::restartOpenScreens() {
    const ScreenSet& screens = sessionContext().screens();
    for (ScreenRole role : kRestartedScreens) {
        DispatchTarget* screen = findScreen<DispatchTarget>(screens, role);
        // Only screens that are found and still visible restart, and they restart in the order of
        // kRestartedScreens.
        if (screen && screen->visibleFlag()) screen->restartAfterResume();
    }
}

}  // namespace hd
