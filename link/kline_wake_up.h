#pragma once
// The 5-baud wake-up that every K-line protocol begins with: after the line has
// been quiet, the interface sends the unit's address at 5 baud and measures the
// rate of the answer; the unit sends the sync byte 0x55 and two key bytes, which
// tell its protocol, and waits for the complement of the second key byte.

#include <array>
#include <cstdint>
#include <optional>

#include "link/port/link_port.h"

namespace hd {

// The 5-baud address byte: the 7 low bits of the address with odd parity in bit 7.
uint8_t kLineAddressByte(uint8_t address);

// Key byte 1 and key byte 2, in the order the unit sent them.
using KeyBytes = std::array<uint8_t, 2>;

// Sets up the K-line, sends `address` at 5 baud, reads the sync byte and the key
// bytes and answers with the complement of key byte 2. The key bytes, or
// nothing when no unit answered or the complement did not go out.
std::optional<KeyBytes> wakeUpKLineUnit(LinkPort& port, uint8_t address);

}  // namespace hd
