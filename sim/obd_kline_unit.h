#pragma once
// The OBD-II side of a K-line car: it wakes up on the 5-baud address 0x33,
// sends its key bytes (ISO 9141-2: 08 08 or 94 94; ISO 14230-4: E9/6B/6D/EF 8F),
// takes the tester's complement of the second key byte and answers with the
// complement of 0x33; then every unit of the setup answers each request in
// its own messages, with the headers and checksum of the protocol.

#include <memory>

#include "sim/kline_unit.h"
#include "sim/obd_unit.h"
#include "sim/request_log.h"

namespace hd::sim {

class ObdKLineUnit final : public KLineUnit {
public:
    // Requests are logged under each unit's K-line address.
    ObdKLineUnit(ObdKLineSetup setup, std::shared_ptr<RequestLog> log);
    uint8_t address() const override { return 0x33; }
    void serve(KLineEndpoint& line) override;
    // (private state is the implementation's)
};

}  // namespace hd::sim
