/*
 * Chooses the link for each connection attempt and the status line that announces it, from the
 * connection way (0 K-line only, 1 CAN only, 2 both) and the unit address.
 */
#include "session/connection_attempts.h"

#include "link/connection.h"

namespace hd {
namespace {

constexpr uint8_t kFirstCanOnlyAddress = 0x80;

enum ConnectionMethod : uint8_t { KLineOnly = 0, CanOnly = 1, CanAndKLine = 2 };

bool canOnly(uint8_t address) {
    return address >= kFirstCanOnlyAddress;
}

}  // namespace

// Only the K-line-only way with an address below 0x80 starts on the K-line; every other case,
// unknown ways included, starts on CAN.
uint8_t firstAttemptLink(uint8_t connectionMethod, uint8_t address) {
    return connectionMethod == KLineOnly && !canOnly(address) ? line_kind::KLine : line_kind::Can;
}

std::optional<uint8_t> nextAttemptLink(uint8_t connectionMethod, uint8_t address,
                                       uint8_t previous) {
    // Ways above 2 end the attempts. For way 2 below 0x80 the link alternates: a K-line attempt is
    // followed by CAN, and a CAN attempt by the K-line.
    if (connectionMethod > CanAndKLine) return std::nullopt;
    if (canOnly(address) || connectionMethod == CanOnly) return line_kind::Can;
    if (connectionMethod == KLineOnly) return line_kind::KLine;
    return previous == line_kind::KLine ? line_kind::Can : line_kind::KLine;
}

std::optional<std::string> attemptLine(uint8_t connectionMethod, uint8_t address,
                                       uint32_t attempt) {
    const char* way = nullptr;
    if (canOnly(address) || connectionMethod == CanOnly)
        way = "CAN";
    else if (connectionMethod == KLineOnly)
        way = "KWP";
    else if (connectionMethod == CanAndKLine)
        way = "CAN i KWP";
    else
        return std::nullopt;
    return std::string("Trwa łączenie (") + way + "), próba " + std::to_string(attempt);
}

}  // namespace hd
