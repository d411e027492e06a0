#pragma once
// The "demo" port: the simulated interface, in process, behind the same port
// interface as the hardware.

#include <memory>
#include <string>

#include "link/port/port_backend.h"
#include "sim/sim_interface.h"
#include "sim/vehicle.h"

namespace hd::sim {

class SimPortBackend final : public PortBackend {
public:
    explicit SimPortBackend(std::shared_ptr<SimInterface> interface)
        : interface_(std::move(interface)) {}

    bool open() override;
    void close() override {}
    int write(std::span<const uint8_t> bytes, RealTimePoint deadline) override;
    int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) override;
    void purge() override { interface_->hostPurge(); }
    bool setDtr(bool active) override;
    PortDescription describe() const override {
        return {"demo", interface_->vehicle().name, {}, {}};
    }

private:
    std::shared_ptr<SimInterface> interface_;
};

// The simulated interface of a vehicle profile; the same one for every opening,
// so the vehicle keeps its state between connections as a real car does. An
// empty path means the demo vehicle that ships beside the program. Null, with
// the reason in `error` (and its parts in `fault`), when the profile cannot be
// read.
std::shared_ptr<SimInterface> demoInterface(const std::string& profilePath, std::string& error,
                                            ProfileFault* fault = nullptr);
// Lets go of the interfaces kept for later openings; those no port holds end
// with their threads. For a test that switches the protocol clock after the
// program it ran has ended.
void forgetDemoInterfaces();

// Where the demo vehicle's profile lies: among the read-only files.
std::string defaultDemoProfilePath();

}  // namespace hd::sim
