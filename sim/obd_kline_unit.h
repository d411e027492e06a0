#pragma once
// The OBD-II side of a K-line car: it wakes up on the 5-baud address 0x33,
// sends its key bytes (ISO 9141-2: 08 08 or 94 94; ISO 14230-4: E9/6B/6D/EF 8F),
// takes the tester's complement of the second key byte and answers with the
// complement of 0x33; then every unit of the setup answers each request in
// its own messages, with the headers and checksum of the protocol.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sim/kline_unit.h"
#include "sim/obd_unit.h"
#include "sim/request_log.h"

namespace hd::sim {

class KLineUnitTiming;

class ObdKLineUnit final : public KLineUnit {
public:
    // Requests are logged under each unit's K-line address.
    ObdKLineUnit(ObdKLineSetup setup, std::shared_ptr<RequestLog> log);
    uint8_t address() const override { return 0x33; }
    void serve(KLineEndpoint& line) override;

private:
    bool wakeUp(KLineUnitTiming& line);
    std::optional<std::vector<uint8_t>> receiveRequest(KLineUnitTiming& line);
    void answer(KLineUnitTiming& line, const std::vector<uint8_t>& request);
    void sendMessage(KLineUnitTiming& line, size_t unit, std::span<const uint8_t> data);

    ObdKLineSetup setup_;
    std::shared_ptr<RequestLog> log_;
    // How many messages each unit has sent, for the injected checksum errors.
    std::vector<unsigned> messagesSent_;
};

}  // namespace hd::sim
