#pragma once
// A KW1281 connection to a simulated unit for end-to-end tests.

#include <string>

#include "link/connection.h"
#include "link/kw1281/kw1281_services.h"
#include "sim_port.h"

namespace hd::test {

class Kw1281Connection {
public:
    // The units keep real K-line timing. In process that costs nothing on
    // simulated time; through harmodyne-sim every byte crosses a socket and a
    // process on a real clock, which runs at half speed there: the units' 55 ms
    // windows are 110 ms of real time, enough for a byte that waits for a busy
    // core on a loaded machine.
    static constexpr double kRfc2217TimeScale = 0.5;

    Kw1281Connection(SimTransport transport, const std::string& profileJson)
        : sim(transport, profileJson, Tester::ThisThread, kRfc2217TimeScale) {}

    LinkPort& port() { return sim.port; }

    int connect(uint8_t address) {
        session.controlUnitAddress = address;
        return connectControlUnit(sim.port, session, line_kind::KLine);
    }

    // The identification the unit sends after connecting, and the extended one
    // when the unit says it has one; the first failing result, else 0.
    int identify() {
        const int result = kw1281ReadIdentification(sim.port, session);
        if (result != kw1281_result::MoreIdentification) return result;
        return kw1281ReadExtendedIdentification(sim.port, session);
    }

    SimulatedVehiclePort sim;
    DiagSession session;
};

}  // namespace hd::test
