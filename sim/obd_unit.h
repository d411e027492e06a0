#pragma once
// A simulated unit that answers generic OBD-II (SAE J1979). What it answers
// (the J1979 content) is the responder's; how it gets onto the wire is the
// CAN node's (ISO-TP on 0x7DF / 0x7E0-0x7E7) or the K-line unit's (5-baud
// wake-up at 0x33, ISO 9141-2 or ISO 14230-4), which also carry the faults of
// the transport that a profile injects.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "link/port/clock.h"

namespace hd::sim {

enum class ObdLine : uint8_t { Can, KLine };

// Faults of the transport (profile key "inject" of an OBD unit).
struct ObdWireFaults {
    // CAN, in every answer of several frames: the consecutive frame with this
    // number (counted from 1) is left out, sent twice, or sent with a sequence
    // number one too high.
    std::optional<unsigned> lostConsecutiveFrame;
    std::optional<unsigned> repeatedConsecutiveFrame;
    std::optional<unsigned> wrongSequenceNumberAt;
    // CAN, to a request of several frames: the unit's flow control says "wait"
    // this many times before "continue", or says "overflow".
    unsigned flowControlWaits = 0;
    bool flowControlOverflow = false;
    // K-line: the answer messages with these indexes (from 0, counting every
    // message the unit sends) carry a wrong checksum.
    std::set<unsigned> badChecksums;
};

// One message the unit sends: its J1979 bytes from the mode byte on, and the
// unit's time before it, from the end of the request for the first message,
// from the end of the previous one for the others.
struct TimedMessage {
    ProtocolDuration delay{};
    std::vector<uint8_t> bytes;
};

// The J1979 content of a unit, without transport.
class ObdResponder {
public:
    virtual ~ObdResponder() = default;
    // The messages that answer `request` on `line`: several where J1979 splits
    // an answer on the K-line, a "response pending" (7F mode 78) before a late
    // answer; none when the unit keeps silent (a PID it does not support asked
    // for alone, or an injected silence).
    virtual std::vector<TimedMessage> answer(std::span<const uint8_t> request, ObdLine line) = 0;
    // A request to this unit alone (CAN: on its physical request identifier):
    // where a functional request gets silence, J1979 lets the unit say why
    // (7F mode 11 or 12).
    virtual std::vector<TimedMessage> answerPhysical(std::span<const uint8_t> request,
                                                     ObdLine line) {
        return answer(request, line);
    }
};

struct ObdUnitSetup {
    uint32_t canResponseIdentifier = 0x7E8;  // its physical request identifier is 8 below
    uint8_t kLineAddress = 0x10;             // the source address of its K-line answers
    ObdWireFaults wire;
    std::shared_ptr<ObdResponder> responder;
};

enum class ObdKLineProtocol : uint8_t { Iso9141, Iso14230 };

// The OBD side of a K-line-only car: every unit answers on the one line after
// the wake-up at 0x33.
struct ObdKLineSetup {
    ObdKLineProtocol protocol = ObdKLineProtocol::Iso9141;
    std::array<uint8_t, 2> keyBytes{0x08, 0x08};
    std::vector<ObdUnitSetup> units;
};

}  // namespace hd::sim
