#pragma once
// Generic OBD-II on CAN (ISO 15765-4) with 11-bit identifiers at the
// interface's 500 kbit/s: requests go to every unit on 0x7DF or to one on
// 0x7E0-0x7E7, the units answer through ISO-TP on 0x7E8-0x7EF, and the
// tester's flow control goes to the answering unit's request identifier.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "link/isotp/frame_channel.h"
#include "link/obd/obd_link.h"

namespace hd::obd {

constexpr uint32_t kFunctionalRequestIdentifier = 0x7DF;
constexpr uint32_t kFirstResponseIdentifier = 0x7E8;
constexpr uint32_t kLastResponseIdentifier = 0x7EF;
// A unit's physical request identifier lies this far below its response identifier.
constexpr uint32_t kRequestToResponseOffset = 8;

// How long the units have to answer (P2), and the wait after a unit's
// "response pending".
constexpr ProtocolDuration kCanP2 = std::chrono::milliseconds(50);
constexpr ProtocolDuration kResponsePendingWait = std::chrono::milliseconds(5000);
// More answers than eight units could give to one request: a bus that keeps
// sending them is cut off here.
constexpr size_t kMaxAnswersPerExchange = 256;

class ObdCanLink final : public ObdLink {
public:
    // The port's lines must already be set up for CAN (openObdCan does it).
    explicit ObdCanLink(LinkPort& port) : channel_(port) {}

    ObdProtocol protocol() const override { return ObdProtocol::Can11Bit500k; }
    Exchange exchange(std::span<const uint8_t> request,
                      std::optional<uint32_t> unit = std::nullopt) override;
    bool keepAlive() override { return true; }
    size_t pidsPerRequest() const override { return 6; }

private:
    isotp::InterfaceFrameChannel channel_;
};

}  // namespace hd::obd
