// Detection of generic OBD-II: CAN first, since every car since 2008 answers
// there and the try costs only P2; then the 5-baud wake-up at 0x33, which
// takes seconds.

#include "link/obd/obd_link.h"

namespace hd::obd {
namespace {

DetectionAttempt attempt(std::string_view way, ObdProtocol found) {
    const bool answered = found != ObdProtocol::None;
    return {found, answered,
            std::string(way) + ": " +
                (answered ? "odpowiedź (" + std::string(protocolName(found)) + ")"
                          : std::string("brak odpowiedzi"))};
}

}  // namespace

DetectedLink detectObd(LinkPort& port) {
    DetectedLink detected;
    detected.link = openObdCan(port, &detected.units);
    const auto protocolOf = [&] {
        return detected.link ? detected.link->protocol() : ObdProtocol::None;
    };
    detected.attempts.push_back(attempt("CAN 11 bit 500 kbit/s", protocolOf()));
    if (detected.link) return detected;
    detected.units.clear();
    detected.link = openObdKLine(port, &detected.units, &detected.keyBytes);
    detected.attempts.push_back(
        attempt("linia K, inicjalizacja 5 bodów pod adresem 33", protocolOf()));
    return detected;
}

}  // namespace hd::obd
