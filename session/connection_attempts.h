#pragma once
// Which link each connection attempt uses, by the connection way and the
// unit's address, and how the status screen announces the attempt. Units at
// 0x80 and above are reached only over CAN.

#include <cstdint>
#include <optional>
#include <string>

namespace hd {

// kLineFirst of the first attempt (1 the K-line, 0 CAN).
uint8_t firstAttemptLink(uint8_t connectionMethod, uint8_t address);

// kLineFirst of the attempt after one over `previous`: "CAN i KWP" alternates
// below 0x80, the other ways keep their link. Nothing for an unknown way.
std::optional<uint8_t> nextAttemptLink(uint8_t connectionMethod, uint8_t address, uint8_t previous);

// "Trwa łączenie (CAN), próba 2"; nothing for an unknown way below 0x80.
std::optional<std::string> attemptLine(uint8_t connectionMethod, uint8_t address, uint32_t attempt);

}  // namespace hd
