// A detection scan of every one of the 99 units against the demo vehicle,
// through the scan screen, and the floor that the protocol sets for it: the
// same probes (CAN, CAN, K-line, K-line, 300 ms after each try that found
// nothing, 1.5 s before page 2) on simulated time, where only the protocol's
// own waits, time-outs and byte times take time. The screens run on a clock
// `--speed F` times faster (default 10); the protocol's share of their time
// shrinks by F, ours does not, so our overhead is the real time the scan took
// beyond floor / F, set against the floor at real speed. Prints the totals,
// the time per present and per absent unit, and the overhead against 2 %.
// Offscreen unless QT_QPA_PLATFORM names another platform.

#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <vector>

#include "bench/speed_argument.h"
#include "config/file_locations.h"
#include "config/global_settings.h"
#include "data/control_unit_catalogue.h"
#include "dispatch/session_context.h"
#include "link/connection.h"
#include "link/port/clock.h"
#include "scan/scan_screen.h"
#include "session/session_thread.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_library.h"
#include "shell/screen_set.h"
#include "sim/sim_port_backend.h"
#include "sim/vehicle.h"

namespace {

using Seconds = std::chrono::duration<double>;

constexpr auto kPauseAfterTry = std::chrono::milliseconds(300);
constexpr auto kPageSwitchPause = std::chrono::milliseconds(1500);
constexpr uint8_t kFirstOfPage2 = 0x50;
constexpr double kOverheadLimit = 0.02;

struct UnitTime {
    uint8_t address = 0;
    bool found = false;
    double seconds = 0;
};

template <class Screen>
std::unique_ptr<QWidget> create() {
    return std::make_unique<Screen>();
}

std::vector<uint8_t> scannedAddresses() {
    std::vector<uint8_t> addresses;
    for (const hd::ControlUnitEntry& unit : hd::controlUnitEntries())
        if (unit.address != 0x00) addresses.push_back(unit.address);
    return addresses;
}

// What the scan screen does with a unit's events, done on the session thread
// itself: the unit counts as found and its session ends.
class FloorSink : public hd::EventSink {
public:
    explicit FloorSink(hd::DiagSession& session) : session_(session) {}

    void postEvent(uint8_t code) override {
        if (code == hd::EvKw1281Identification || code == hd::EvKw1281IdentificationPartial) {
            found = true;
            session_.request = hd::Kw1281EndSession;
        } else if (code == hd::EvFunctionList) {
            found = true;
            session_.request = hd::Kwp2000EndSession;
        }
    }
    void runEnded(std::function<void()> markDone) override {
        std::lock_guard lock(mutex_);
        markDone();
        ended_ = true;
        endedCondition_.notifyAll();
    }
    void waitForRunEnd() {
        std::unique_lock lock(mutex_);
        endedCondition_.wait(lock, [&] { return ended_; });
        ended_ = false;
    }

    bool found = false;

private:
    hd::DiagSession& session_;
    std::mutex mutex_;
    hd::clock::Condition endedCondition_;
    bool ended_ = false;
};

bool probeOnFloor(hd::SessionThread& thread, FloorSink& sink, hd::DiagSession& session,
                  uint8_t address) {
    session.controlUnitAddress = address;
    uint8_t link = hd::line_kind::Can;
    for (int round = 0; round < 2; ++round) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            sink.found = false;
            session.sessionMode = hd::SessionModeDiagnosis;
            thread.start(link);
            sink.waitForRunEnd();
            thread.wait();
            if (sink.found) return true;
            hd::clock::sleepFor(kPauseAfterTry);
        }
        link = link == hd::line_kind::Can ? hd::line_kind::KLine : hd::line_kind::Can;
    }
    return false;
}

// The probes on simulated time: each unit's time is protocol time alone.
std::vector<UnitTime> protocolFloor() {
    std::vector<UnitTime> times;
    hd::clock::useSimulatedTime(true);
    {
        // A vehicle of its own: the demo port's lives on, on real time.
        hd::sim::ProfileResult profile =
            hd::sim::loadVehicleProfile(hd::sim::defaultDemoProfilePath());
        if (!profile.vehicle) {
            std::fprintf(stderr, "demo vehicle: %s\n", profile.error.c_str());
            return {};
        }
        auto vehicle = std::make_shared<hd::sim::SimInterface>(std::move(profile.vehicle));
        hd::LinkPort port;
        port.open(std::make_unique<hd::sim::SimPortBackend>(vehicle));
        hd::DiagSession session;
        hd::SessionCompanions companions;
        FloorSink sink(session);
        // This thread leaves simulated time before the vehicle's threads are joined.
        const hd::clock::Participant self;
        hd::SessionThread thread(port, session, companions, sink);
        for (const uint8_t address : scannedAddresses()) {
            const auto start = hd::clock::now();
            if (address >= kFirstOfPage2 && !times.empty() && times.back().address < kFirstOfPage2)
                hd::clock::sleepFor(kPageSwitchPause);
            const bool found = probeOnFloor(thread, sink, session, address);
            times.push_back({address, found, Seconds(hd::clock::now() - start).count()});
        }
    }
    hd::clock::useSimulatedTime(false);
    return times;
}

// The scan through its screens, every unit marked; each unit's real time runs
// from the previous unit's result to its own.
std::vector<UnitTime> scanThroughScreens() {
    hd::globalSettings.windowWidth = 800;
    hd::globalSettings.windowHeight = 600;
    hd::globalSettings.portSetting = "demo";
    if (!hd::loadScreenLibrary("Res800")) return {};
    hd::ScreenSet screens;
    hd::TForm1 main(screens);
    hd::SessionContext context(main, screens);
    const hd::ScreenEntry order[] = {
        {hd::ScreenRole::VehicleScan, create<hd::TForm_Autodetekcja>},
        {hd::ScreenRole::VehicleScan2, create<hd::TForm_Autodetekcja2>},
    };
    screens.createAll(order);
    auto& page1 = dynamic_cast<hd::TForm_Autodetekcja&>(*screens.find(hd::ScreenRole::VehicleScan));
    page1.setScanMode(hd::ScanMode::Detection);
    page1.show();
    page1.B_ZAZNACZ->click();

    std::vector<double> ends;
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(page1.Progress, &QProgressBar::valueChanged, [&](int value) {
        if (value > 0) ends.push_back(Seconds(std::chrono::steady_clock::now() - start).count());
    });
    page1.B_SZUKAJ->click();
    context.shutDown();
    screens.hideAll();

    std::vector<UnitTime> times;
    double previous = 0;
    const std::vector<uint8_t> addresses = scannedAddresses();
    auto* page2 = dynamic_cast<hd::ScanPage*>(screens.find(hd::ScreenRole::VehicleScan2));
    for (size_t i = 0; i < std::min(ends.size(), addresses.size()); ++i) {
        const hd::ScanPage& page = addresses[i] < kFirstOfPage2 ? page1 : *page2;
        bool found = false;
        for (const hd::ScanEntry& entry : page.entries())
            if (entry.address == addresses[i]) found = entry.result->text() == "jest";
        times.push_back({addresses[i], found, ends[i] - previous});
        previous = ends[i];
    }
    return times;
}

struct Summary {
    double total = 0;
    double perPresent = 0;
    double perAbsent = 0;
    size_t present = 0;
};

Summary summarise(const std::vector<UnitTime>& times,
                  const std::function<double(size_t)>& seconds) {
    Summary s;
    double present = 0;
    double absent = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        s.total += seconds(i);
        (times[i].found ? present : absent) += seconds(i);
        s.present += times[i].found ? 1 : 0;
    }
    s.perPresent = s.present ? present / static_cast<double>(s.present) : 0;
    const size_t absentCount = times.size() - s.present;
    s.perAbsent = absentCount ? absent / static_cast<double>(absentCount) : 0;
    return s;
}

}  // namespace

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const std::optional<double> speedOption = speedArgument(QApplication::arguments(), 10.0);
    if (!speedOption) {
        std::fprintf(stderr, "usage: bench-scan [--speed F]\n");
        return 64;
    }
    const double speed = *speedOption;
    hd::setFileLocations(hd::FileLocations::forRunningProgram());
    const hd::MessageHandlerOverride quiet([](const hd::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", request.text.toUtf8().constData());
        return QMessageBox::Ok;
    });

    const std::vector<UnitTime> floor = protocolFloor();
    hd::clock::setScale(speed);
    const std::vector<UnitTime> screens = scanThroughScreens();
    if (floor.size() != 99 || screens.size() != floor.size()) {
        std::fprintf(stderr, "incomplete: %zu units on the floor, %zu through the screens\n",
                     floor.size(), screens.size());
        return 2;
    }
    bool sameUnits = true;
    for (size_t i = 0; i < floor.size(); ++i)
        if (floor[i].found != screens[i].found) {
            std::fprintf(stderr, "unit %02X: %s on the floor, %s through the screens\n",
                         floor[i].address, floor[i].found ? "jest" : "brak",
                         screens[i].found ? "jest" : "brak");
            sameUnits = false;
        }

    const Summary protocol = summarise(floor, [&](size_t i) { return floor[i].seconds; });
    const Summary real = summarise(screens, [&](size_t i) { return screens[i].seconds; });
    // Our share of each unit's real time, and the unit's time at real speed.
    const auto overheadOf = [&](size_t i) { return screens[i].seconds - floor[i].seconds / speed; };
    const Summary overhead = summarise(floor, overheadOf);
    const Summary atRealSpeed =
        summarise(floor, [&](size_t i) { return floor[i].seconds + overheadOf(i); });
    const double share = overhead.total / protocol.total;

    std::printf("detection scan of the demo vehicle: 99 units marked, %zu present\n",
                protocol.present);
    std::printf("protocol floor (waits, time-outs and bytes alone, simulated time):\n");
    std::printf("  total %.1f s; per present unit %.3f s, per absent unit %.3f s\n", protocol.total,
                protocol.perPresent, protocol.perAbsent);
    std::printf("through the scan screen, protocol clock at %gx:\n", speed);
    std::printf("  %.2f s real; per present unit %.3f s, per absent unit %.3f s\n", real.total,
                real.perPresent, real.perAbsent);
    std::printf("at real speed (floor + our overhead):\n");
    std::printf("  total %.1f s; per present unit %.3f s, per absent unit %.3f s\n",
                atRealSpeed.total, atRealSpeed.perPresent, atRealSpeed.perAbsent);
    std::printf(
        "our overhead: %.3f s in all (%.1f ms per present, %.1f ms per absent unit)"
        " = %.3f %% of the floor\n",
        overhead.total, overhead.perPresent * 1000, overhead.perAbsent * 1000, share * 100);
    const bool met = sameUnits && share < kOverheadLimit;
    std::printf("target: the same units found, overhead under %.0f %%: %s\n", kOverheadLimit * 100,
                met ? "met" : "NOT met");
    return met ? 0 : 1;
}
