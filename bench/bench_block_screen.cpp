// The 4-field measuring-block screen at 1280 x 1024 while the demo vehicle's
// CAN (TP2.0) unit 03 answers block 1, four numeric values with four charts,
// as fast as it can: the user-interface thread's CPU time per answer shown
// (the labels, the font fitting, the four series and the painting), its share
// of one core, and whether the screen showed every answer the session thread
// posted, with the time from posting to the end of the handler.
// `--speed F` runs the unit's protocol clock F times faster, to see the
// headroom. Offscreen unless QT_QPA_PLATFORM names another platform.

#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QLineSeries>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "bench/speed_argument.h"
#include "config/file_locations.h"
#include "config/global_settings.h"
#include "dispatch/session_context.h"
#include "link/port/clock.h"
#include "ports/port_factory.h"
#include "screens/block0_screen.h"
#include "screens/measuring_blocks_screen.h"
#include "session/session_thread.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_library.h"
#include "shell/screen_set.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first 30 answers are not timed; the CPU and wall times cover answers 31 to 330.
constexpr int kWarmUpAnswers = 30;
constexpr int kMeasuredAnswers = 300;
constexpr double kCoreShareLimit = 0.10;

// Factory handed to ScreenSet::createAll through ScreenEntry.
template <class Screen>
std::unique_ptr<QWidget> create() {
    return std::make_unique<Screen>();
}

// CPU time of the calling thread only; it is called from the dispatcher's handler, so this is the
// user-interface thread's time.
double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Between the session thread and the dispatcher: counts the block answers
// posted and notes when each was posted.
class CountingSink : public hd::EventSink {
public:
    explicit CountingSink(hd::EventSink& dispatcher) : dispatcher_(dispatcher) {}

    // Time-stamps a block answer before forwarding it, so the stamp always comes before the
    // handler runs; the mutex is needed because the session thread writes while the user-interface
    // thread later reads.
    void postEvent(uint8_t code) override {
        if (code == hd::EvBlockValues) {
            std::lock_guard lock(mutex_);
            posted_.push_back(Clock::now());
        }
        dispatcher_.postEvent(code);
    }
    void runEnded(std::function<void()> markDone) override {
        dispatcher_.runEnded(std::move(markDone));
    }
    // Returns a copy taken under the lock.
    std::vector<Clock::time_point> posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }

private:
    hd::EventSink& dispatcher_;
    std::mutex mutex_;
    std::vector<Clock::time_point> posted_;
};

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const std::optional<double> speedOption = speedArgument(QApplication::arguments(), 1.0);
    if (!speedOption) {
        std::fprintf(stderr, "usage: bench-block-screen [--speed F]\n");
        return 64;
    }
    const double speed = *speedOption;
    hd::clock::setScale(speed);
    hd::setFileLocations(hd::FileLocations::forRunningProgram());
    hd::globalSettings.windowWidth = 1280;
    hd::globalSettings.windowHeight = 1024;
    // Messages go to stderr and are answered with Ok, so no dialog waits for a user.
    const hd::MessageHandlerOverride quiet([](const hd::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", request.text.toUtf8().constData());
        return QMessageBox::Ok;
    });
    if (!hd::loadScreenLibrary("Res1280")) return 2;

    hd::ScreenSet screens;
    hd::TForm1 main(screens);
    hd::SessionContext context(main, screens);
    const hd::ScreenEntry order[] = {
        {hd::ScreenRole::MeasuringBlocks4, create<hd::TForm_Parametry4>},
        {hd::ScreenRole::MeasuringBlocks10, create<hd::TForm_Parametry10>},
    };
    screens.createAll(order);
    // The 10-field screen is created as well, but only the 4-field screen is measured.
    auto& screen =
        dynamic_cast<hd::TForm_Parametry4&>(*screens.find(hd::ScreenRole::MeasuringBlocks4));

    // A session thread of our own on the program's record, posting through the counter.
    hd::LinkPort port;
    std::string error;
    if (!hd::openLinkPort(port, "demo", &error)) {
        std::fprintf(stderr, "demo port: %s\n", error.c_str());
        return 2;
    }
    CountingSink sink(context.dispatcher());
    hd::DiagSession& session = context.session();
    session.controlUnitAddress = 0x03;
    session.sessionMode = hd::SessionModeDiagnosis;
    hd::SessionThread thread(port, session, context.companions(), sink);

    std::vector<Clock::time_point> handled;
    double cpuStart = 0;
    double cpuEnd = 0;
    Clock::time_point wallStart;
    Clock::time_point wallEnd;
    int chartedSamples = 0;
    // Runs on the user-interface thread after each event's handler has finished.
    QObject::connect(&context.dispatcher(), &hd::EventDispatcher::eventHandled, [&](uint16_t code) {
        // Once the function list arrives, block 1 is selected in measuring mode and the 4-field
        // screen is opened.
        if (code == hd::EvFunctionList) {
            session.blockNumber = 1;
            screen.setMode(hd::BlockMode::MeasuringValues);
            screens.showModal(hd::ScreenRole::MeasuringBlocks4);
        }
        if (code != hd::EvBlockValues) return;
        handled.push_back(Clock::now());
        // Counts the answers after which the fourth chart's series holds at least one point.
        if (screen.Wykres[3]->series()->count() > 0) ++chartedSamples;
        if (handled.size() == kWarmUpAnswers) {
            cpuStart = threadCpuSeconds();
            wallStart = Clock::now();
        }
        // The 330th answer ends the timing and asks the session to end; answers that arrive before
        // it ends are still counted as handled.
        if (handled.size() == kWarmUpAnswers + kMeasuredAnswers) {
            cpuEnd = threadCpuSeconds();
            wallEnd = Clock::now();
            session.request = hd::Kwp2000EndSession;
        }
    });
    QTimer runEnded;
    // Polls every 50 ms and leaves the event loop once the session thread has stopped.
    QObject::connect(&runEnded, &QTimer::timeout, [&] {
        if (!thread.running()) QCoreApplication::exit(0);
    });
    thread.start(0);  // CAN
    runEnded.start(50);
    QApplication::exec();
    thread.wait();
    screens.hideAll();

    const std::vector<Clock::time_point> posted = sink.posted();
    // Fewer than 330 shown answers means the run stopped early, reported with exit code 2.
    if (handled.size() < kWarmUpAnswers + kMeasuredAnswers) {
        std::fprintf(stderr, "the run ended after %zu answers\n", handled.size());
        return 2;
    }
    std::vector<double> latencies;
    // Pairs the i-th posted answer with the i-th shown one, warm-up answers included; taking the
    // shorter length keeps the indices in range when the counts differ.
    for (size_t i = 0; i < std::min(posted.size(), handled.size()); ++i)
        latencies.push_back(
            std::chrono::duration<double, std::milli>(handled[i] - posted[i]).count());
    const double wall = std::chrono::duration<double>(wallEnd - wallStart).count();
    const double cpu = cpuEnd - cpuStart;
    // For example, 3 s of CPU over a 40 s window is a share of 0.075, which is under the 10 %
    // limit.
    const double share = cpu / wall;
    const bool everyAnswer = posted.size() == handled.size();

    std::printf(
        "4-field screen at 1280x1024, CAN unit 03 block 1, four charts, unit at %gx speed\n",
        speed);
    std::printf("answers: %zu posted, %zu shown (%d charted); %.1f answers/s\n", posted.size(),
                handled.size(), chartedSamples, kMeasuredAnswers / wall);
    std::printf("user-interface CPU per answer shown: %.3f ms\n", cpu * 1000 / kMeasuredAnswers);
    std::printf("share of one core: %.1f %%  (%.2f s CPU in %.2f s)\n", share * 100, cpu, wall);
    std::printf("posted to shown: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99),
                percentile(latencies, 1.0));
    const bool met = everyAnswer && share < kCoreShareLimit;
    std::printf("target: every answer shown, under %.0f %% of a core: %s\n", kCoreShareLimit * 100,
                met ? "met" : "NOT met");
    // Exits with 0 when the target is met and 1 when it is not; failed setup or an early end has
    // already returned 2.
    return met ? 0 : 1;
}
