#pragma once
// Serves the simulated interface as a network serial port (RFC 2217) on a
// loopback TCP port, as ser2net serves a real one. One client at a time.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/port/trace.h"
#include "sim/sim_interface.h"

namespace hd::sim {

class Rfc2217Server {
public:
    Rfc2217Server(SimInterface& interface, ByteTrace* trace)
        : interface_(interface), trace_(trace) {}
    ~Rfc2217Server();

    // Listens on 127.0.0.1; port 0 takes a free one. False when it cannot.
    bool listen(uint16_t port);
    uint16_t port() const { return port_; }

    // Serves clients one after the other until `stop` is set (checked a few
    // times a second) or, with `once`, until the first client leaves.
    void serve(const std::atomic<bool>& stop, bool once);

private:
    void serveClient(int client, const std::atomic<bool>& stop);
    void sendToClient(int client, const std::vector<uint8_t>& bytes);

    SimInterface& interface_;
    ByteTrace* trace_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::mutex sendMutex_;
};

}  // namespace hd::sim
