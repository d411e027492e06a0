#pragma once
// Ports onto a simulated vehicle for end-to-end tests: in process (the "demo"
// backend) or through harmodyne-sim over RFC 2217, on a fast protocol clock.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "child_process.h"
#include "link/link_port.h"
#include "ports/port_factory.h"
#include "sim/sim_port_backend.h"

namespace hd::test {

enum class SimTransport { InProcess, Rfc2217Server };

inline const char* toString(SimTransport t) {
    return t == SimTransport::InProcess ? "InProcess" : "Rfc2217Server";
}

class SimulatedVehiclePort {
public:
    // Protocol time runs this much faster than real time in these tests; tests
    // of units with real byte timing choose a slower pace.
    static constexpr double kTimeScale = 100;

    SimulatedVehiclePort(SimTransport transport, const std::string& profileJson,
                         double timeScale = kTimeScale) {
        clock::setScale(timeScale);
        if (transport == SimTransport::InProcess) {
            auto profile = sim::parseVehicleProfile(profileJson);
            if (!profile.vehicle) return;
            interface_ = std::make_shared<sim::SimInterface>(std::move(profile.vehicle));
            port.open(std::make_unique<sim::SimPortBackend>(interface_));
            return;
        }
        char name[] = "/tmp/hd-profile-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        ::close(fd);
        profilePath_ = name;
        std::ofstream(profilePath_) << profileJson;
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{HARMODYNE_SIM_PATH, "--profile", profilePath_, "--time-scale",
                                     std::to_string(timeScale)});
        const int tcpPort = portFromLine(server_->readLine());
        if (tcpPort > 0) openLinkPort(port, "rfc2217://127.0.0.1:" + std::to_string(tcpPort));
    }
    ~SimulatedVehiclePort() {
        port.close();
        server_.reset();
        if (!profilePath_.empty()) std::remove(profilePath_.c_str());
        clock::setScale(1);
    }

    LinkPort port;

private:
    std::shared_ptr<sim::SimInterface> interface_;
    std::unique_ptr<ChildProcess> server_;
    std::string profilePath_;
};

}  // namespace hd::test
