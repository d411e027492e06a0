#pragma once
// A port onto a vehicle that the test builds in code, in process on simulated
// protocol time: for simulated OBD units whose answers come from a responder
// written in the test rather than from a profile.

#include <memory>

#include "link/port/link_port.h"
#include "recording_backend.h"
#include "sim/sim_port_backend.h"
#include "simulated_time.h"

namespace hd::test {

class ObdVehiclePort : private SimulatedTime {
public:
    explicit ObdVehiclePort(std::unique_ptr<sim::Vehicle> vehicle)
        : requests(vehicle->requests),
          tester_(std::make_unique<clock::Participant>()),
          interface_(std::make_shared<sim::SimInterface>(std::move(vehicle))) {
        auto recording =
            std::make_unique<RecordingBackend>(std::make_unique<sim::SimPortBackend>(interface_));
        recording_ = recording.get();
        port.open(std::move(recording));
    }
    ~ObdVehiclePort() {
        // The test leaves simulated time before the simulator's threads are
        // joined: a participant never blocks outside the clock.
        tester_.reset();
        port.close();
    }

    // Every byte the tester wrote: command packets and K-line bytes.
    std::vector<uint8_t> sent() const { return recording_->written(); }

    LinkPort port;
    // What the vehicle's units received.
    std::shared_ptr<sim::RequestLog> requests;

private:
    std::unique_ptr<clock::Participant> tester_;
    std::shared_ptr<sim::SimInterface> interface_;
    RecordingBackend* recording_ = nullptr;
};

}  // namespace hd::test
