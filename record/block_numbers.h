#pragma once
// Block numbers by the protocol of the connection: the range a user may ask
// for, and the byte that goes out to the unit.

#include <cstdint>
#include <optional>

#include "record/session_codes.h"

namespace hd {

struct BlockLimits {
    int lowest;
    int highest;
};

// KW1281 units have blocks 0 to 255, KWP2000 and CAN units 1 to 254; the
// adaptation channels of the block choice keep the same limits.
BlockLimits blockLimits(ProtocolKind protocol);

// blockRequest byte 1 for the block the user asked for: its low byte, with
// 0 and 255 sent as 1 to KWP2000 and CAN units; nothing before a connection.
std::optional<uint8_t> sentBlockNumber(ProtocolKind protocol, int32_t blockNumber);

}  // namespace hd
