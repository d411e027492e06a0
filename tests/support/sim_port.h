#pragma once
// Ports onto a simulated vehicle for end-to-end tests: in process (the "demo"
// backend) on simulated protocol time, or through harmodyne-sim over RFC 2217
// on a fast real clock.

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "link/port/link_port.h"
#include "ports/port_factory.h"
#include "sim/sim_port_backend.h"
#include "simulated_time.h"
#include "simulator_process.h"

namespace hd::test {

enum class SimTransport { InProcess, Rfc2217Server };

inline const char* toString(SimTransport t) {
    return t == SimTransport::InProcess ? "InProcess" : "Rfc2217Server";
}

// Who talks through the port: the thread that opens it, which in process then
// takes part in simulated time, or a session thread (which takes part itself).
enum class Tester { ThisThread, SessionThread };

// Through harmodyne-sim the tester's thread runs at real-time priority where
// the system allows it, as the session thread does, and so does the simulator:
// neither waits for a busy core while the other keeps a protocol window. On
// simulated time it stays at normal priority, as the session thread does there.
class TesterPriority {
protected:
    ~TesterPriority() { set(SCHED_OTHER, 0); }
    static void raise() { set(SCHED_FIFO, realTimePriority()); }

private:
    static void set(int policy, int priority) {
        sched_param parameter{};
        parameter.sched_priority = priority;
        pthread_setschedparam(pthread_self(), policy, &parameter);
    }
};

// Simulated time lasts as long as the port, the simulator's threads included.
class SimulatedVehiclePort : private SimulatedTime, private TesterPriority {
public:
    // Through harmodyne-sim, protocol time runs this much faster than real
    // time: the interface's 200 ms echo window is 50 ms of real time, enough
    // for a byte that crosses a socket and a process on a loaded machine.
    // Tests of units with their own byte timing choose their pace.
    static constexpr double kTimeScale = 4;

    SimulatedVehiclePort(SimTransport transport, const std::string& profileJson,
                         Tester tester = Tester::ThisThread, double timeScale = kTimeScale)
        : SimulatedTime(transport == SimTransport::InProcess) {
        if (transport == SimTransport::InProcess) {
            if (tester == Tester::ThisThread) tester_ = std::make_unique<clock::Participant>();
            auto profile = sim::parseVehicleProfile(profileJson);
            if (!profile.vehicle) return;
            interface_ = std::make_shared<sim::SimInterface>(std::move(profile.vehicle));
            port.open(std::make_unique<sim::SimPortBackend>(interface_));
            return;
        }
        clock::setScale(timeScale);
        char name[] = "/tmp/hd-profile-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        ::close(fd);
        profilePath_ = name;
        std::ofstream(profilePath_) << profileJson;
        // Not movable: constructed in place from the prvalue.
        server_.reset(new ChildProcess(startSimulator(
            {"--profile", profilePath_, "--time-scale", std::to_string(timeScale)})));
        const int tcpPort = portFromLine(server_->readLine());
        if (tcpPort > 0) openLinkPort(port, "rfc2217://127.0.0.1:" + std::to_string(tcpPort));
        if (tester == Tester::ThisThread) raise();
    }
    // In process on simulated time, on a vehicle the test has put together.
    explicit SimulatedVehiclePort(std::unique_ptr<sim::Vehicle> vehicle)
        : tester_(std::make_unique<clock::Participant>()) {
        interface_ = std::make_shared<sim::SimInterface>(std::move(vehicle));
        port.open(std::make_unique<sim::SimPortBackend>(interface_));
    }
    ~SimulatedVehiclePort() {
        // The test leaves simulated time before it joins the simulator's
        // threads: a participant never blocks outside the clock.
        tester_.reset();
        port.close();
        interface_.reset();
        server_.reset();
        if (!profilePath_.empty()) std::remove(profilePath_.c_str());
        clock::setScale(1);
    }

    LinkPort port;

private:
    std::shared_ptr<sim::SimInterface> interface_;
    std::unique_ptr<ChildProcess> server_;
    std::string profilePath_;
    std::unique_ptr<clock::Participant> tester_;
};

}  // namespace hd::test
