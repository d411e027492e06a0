/*
 * Puts the simulated interface behind the port layer: each port call goes straight to the
 * interface's host side, and demoInterface keeps one shared interface per profile path in a map
 * behind a process-wide mutex, so every opening of the same path reaches the same vehicle state
 * until forgetDemoInterfaces empties the map.
 */
#include "sim/sim_port_backend.h"

#include <map>
#include <mutex>

#include "data/program_folders.h"
#include "link/port/transfer_result.h"

namespace hd::sim {

bool SimPortBackend::open() {
    // Opening raises DTR, so the bytes written next are relayed to the K-line rather than taken as
    // command packets.
    interface_->hostSetDtr(true);
    return true;
}

int SimPortBackend::write(std::span<const uint8_t> bytes, RealTimePoint) {
    // hostWrite only queues the bytes for the interface thread, so the write returns at once.
    interface_->hostWrite(bytes);
    return transfer::Ok;
}

int SimPortBackend::readSome(std::span<uint8_t> buffer, RealTimePoint deadline) {
    // Gives 0 when the deadline passes with nothing to read.
    return static_cast<int>(interface_->hostRead(buffer, deadline));
}

bool SimPortBackend::setDtr(bool active) {
    interface_->hostSetDtr(active);
    return true;
}

std::string defaultDemoProfilePath() {
    return runningProgramFolders().readOnly / "demo-vehicle.json";
}

namespace {

struct KeptInterfaces {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<SimInterface>> byPath;
};

KeptInterfaces& keptInterfaces() {
    static KeptInterfaces kept;
    return kept;
}

}  // namespace

std::shared_ptr<SimInterface> demoInterface(const std::string& profilePath, std::string& error,
                                            ProfileFault* fault) {
    KeptInterfaces& kept = keptInterfaces();
    auto& interfaces = kept.byPath;
    const std::string path = profilePath.empty() ? defaultDemoProfilePath() : profilePath;
    std::lock_guard lock(kept.mutex);
    // A new path gets an empty slot here; after a failed load it is erased, so a later call reads
    // the file again instead of finding a null entry.
    auto& slot = interfaces[path];
    if (!slot) {
        ProfileResult profile = loadVehicleProfile(path);
        if (!profile.vehicle) {
            error = profile.error;
            if (fault) *fault = profile.fault;
            interfaces.erase(path);
            return nullptr;
        }
        slot = std::make_shared<SimInterface>(std::move(profile.vehicle));
    }
    return slot;
}

void forgetDemoInterfaces() {
    std::map<std::string, std::shared_ptr<SimInterface>> dropped;
    {
        KeptInterfaces& kept = keptInterfaces();
        std::lock_guard lock(kept.mutex);
        // The interfaces are released when `dropped` ends, after the lock is gone, so their
        // threads are joined outside the mutex; those still held by a port live on.
        dropped.swap(kept.byPath);
    }
}

}  // namespace hd::sim
