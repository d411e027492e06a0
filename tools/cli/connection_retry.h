#pragma once
// The connection-retry rule: which link each attempt uses, by the connection way
// and the unit's address, and how the attempt is announced. Units at 0x80 and
// above are only reached over CAN.

#include <cstdint>
#include <string>

#include "app/global_settings.h"

namespace hd::cli {

// kLineFirst of the first attempt (1 the K-line, 0 CAN).
uint8_t firstAttemptLink(const GlobalSettings& way, uint8_t address);

// kLineFirst of the attempt after one that used `previous`: "CAN i KWP"
// alternates, the other ways stay on their link.
uint8_t nextAttemptLink(const GlobalSettings& way, uint8_t address, uint8_t previous);

// The status line of attempt `attempt`: "Trwa łączenie (CAN), próba 2".
std::string attemptLine(const GlobalSettings& way, uint8_t address, int attempt);

}  // namespace hd::cli
