#pragma once
// Trouble codes from the answers of modes 03 (stored), 07 (pending) and 0A
// (permanent), and the code that stored the freeze frame.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/obd/obd_answer.h"

namespace hd::obd {

// "P0123", "U0100": the two bytes as J1979 packs them.
std::string troubleCode(uint8_t high, uint8_t low);

// The codes of one unit's answer messages to `mode` (03, 07 or 0A). On CAN
// one message holds the count after the mode byte and then two bytes per
// code; on the K-line every message holds three codes, 00 00 filling the
// places without one. A message that does not add up is an error, never a
// shorter list.
Decoded<std::vector<std::string>> decodeTroubleCodes(std::span<const std::vector<uint8_t>> messages,
                                                     uint8_t mode, ObdFraming framing);

}  // namespace hd::obd
