// The time from the session thread's postEvent to the end of the dispatcher's
// handler, for the KW1281 identification (which fills the function menu and
// enables its buttons) and the keep-alive (which blinks its lamp): 1000 events
// of each, median and 99th percentile. Offscreen unless QT_QPA_PLATFORM names
// another platform.

#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "app/status_screen.h"
#include "config/global_settings.h"
#include "dispatch/session_context.h"
#include "link/connection.h"
#include "screens/function_menu.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_set.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEventsEach = 1000;
constexpr double kLimitMs = 5;

template <class Screen>
std::unique_ptr<QWidget> create() {
    return std::make_unique<Screen>();
}

// Each posted event, and the moment its handler ended; the session thread
// waits for one before it posts the next.
class HandledEvents {
public:
    void handled() {
        {
            std::lock_guard lock(mutex_);
            end_ = Clock::now();
            done_ = true;
        }
        changed_.notify_one();
    }
    Clock::time_point waitForHandler() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
        done_ = false;
        return end_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point end_;
    bool done_ = false;
};

struct Figures {
    double median;
    double p99;
};

Figures figuresOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 99 / 100]};
}

}  // namespace

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    hd::globalSettings.windowWidth = 800;
    hd::globalSettings.windowHeight = 600;
    hd::globalSettings.portSetting = "tty:/dev/harmodyne-no-such-port";  // no run starts
    const hd::MessageHandlerOverride quiet(
        [](const hd::MessageRequest&) { return QMessageBox::Ok; });

    hd::ScreenSet screens;
    hd::TForm1 main(screens);
    hd::SessionContext context(main, screens);
    const hd::ScreenEntry order[] = {
        {hd::ScreenRole::FunctionMenu, create<hd::TForm_Polacz>},
        {hd::ScreenRole::ConnectionStatus, create<hd::TForm_Status>},
    };
    screens.createAll(order);
    screens.show(hd::ScreenRole::FunctionMenu);
    auto& menu = dynamic_cast<hd::TForm_Polacz&>(*screens.find(hd::ScreenRole::FunctionMenu));

    hd::DiagSession& session = context.session();
    session.controlUnitAddress = 0x01;
    hd::setKw1281Availability(session);
    session.identification.partNumber = "4B0906018BA ";
    session.identification.componentText = "1.8L R4/5VT         0002";
    session.identification.coding = "07500";
    session.identification.workshopCode = "02318";

    HandledEvents handled;
    QObject::connect(&context.dispatcher(), &hd::EventDispatcher::eventHandled,
                     [&](uint16_t) { handled.handled(); });
    std::vector<double> identification;
    std::vector<double> keepAlive;
    const auto postEvents = [&] {
        for (int i = 0; i < 2 * kEventsEach; ++i) {
            const bool identify = i % 2 == 0;
            const auto posted = Clock::now();
            context.dispatcher().postEvent(identify ? hd::EvKw1281Identification : hd::EvLinkAlive);
            const auto ended = handled.waitForHandler();
            (identify ? identification : keepAlive)
                .push_back(std::chrono::duration<double, std::milli>(ended - posted).count());
        }
        // Not quit(): that asks the screens to close, and they refuse.
        QMetaObject::invokeMethod(&application, [] { QCoreApplication::exit(0); });
    };
    // The menu acts on events from its first activation on.
    std::thread sessionThread;
    QTimer activated;
    QObject::connect(&activated, &QTimer::timeout, [&] {
        if (!menu.visibleFlag()) return;
        activated.stop();
        sessionThread = std::thread(postEvents);
    });
    activated.start(10);
    QApplication::exec();
    sessionThread.join();

    bool withinLimit = true;
    for (const auto& [name, latencies] :
         {std::pair{"identification (179)", &identification}, {"keep-alive (149)", &keepAlive}}) {
        const Figures figures = figuresOf(*latencies);
        std::printf("%-22s median %.3f ms  p99 %.3f ms  (%zu events)\n", name, figures.median,
                    figures.p99, latencies->size());
        withinLimit = withinLimit && figures.p99 < kLimitMs;
    }
    std::printf("target: p99 under %.0f ms: %s\n", kLimitMs, withinLimit ? "met" : "NOT met");
    return withinLimit ? 0 : 1;
}
