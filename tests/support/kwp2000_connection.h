#pragma once
// A KWP2000 connection to a simulated unit, on the K-line or over TP2.0, for
// end-to-end tests.

#include <string>

#include "link/connection.h"
#include "link/kwp2000/kwp2000_services.h"
#include "sim_port.h"

namespace hd::test {

class Kwp2000Connection {
public:
    // Through harmodyne-sim protocol time runs this much faster (in process it
    // is simulated): a K-line request (150 ms lead, the bytes 4 ms apart) takes
    // about 100 ms of real time, and the echo window of 200 ms leaves 100 ms for
    // a loaded machine under a sanitizer.
    static constexpr double kRfc2217TimeScale = 2;

    Kwp2000Connection(SimTransport transport, const std::string& profileJson)
        : sim(transport, profileJson, Tester::ThisThread, kRfc2217TimeScale) {}

    LinkPort& port() { return sim.port; }

    int connect(uint8_t address, uint8_t lineKind) {
        session.controlUnitAddress = address;
        return connectControlUnit(sim.port, session, lineKind);
    }

    SimulatedVehiclePort sim;
    DiagSession session;
};

}  // namespace hd::test
