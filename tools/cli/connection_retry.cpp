/*
 * Picks the link for each connection attempt, and the text announcing it, from the configured
 * connection way and the unit address. The first attempt goes over the K-line only for the
 * K-line-only way at an address below 0x80. For CAN and K-line, later attempts alternate, starting
 * from CAN, while every other case keeps its link.
 */
#include "tools/cli/connection_retry.h"

#include "link/connection.h"

namespace hd::cli {
namespace {

// Numbered as GlobalSettings::connectionMethod holds them.
enum ConnectionMethod : uint8_t { KLineOnly = 0, CanOnly = 1, CanAndKLine = 2 };

bool canOnlyAddress(uint8_t address) {
    return address >= 0x80;
}

}  // namespace

uint8_t firstAttemptLink(const GlobalSettings& way, uint8_t address) {
    return way.connectionMethod == KLineOnly && !canOnlyAddress(address) ? line_kind::KLine
                                                                         : line_kind::Can;
}

uint8_t nextAttemptLink(const GlobalSettings& way, uint8_t address, uint8_t previous) {
    if (way.connectionMethod == CanOnly || canOnlyAddress(address)) return line_kind::Can;
    if (way.connectionMethod == CanAndKLine)
        return previous == line_kind::KLine ? line_kind::Can : line_kind::KLine;
    return line_kind::KLine;
}

std::string attemptLine(const GlobalSettings& way, uint8_t address, int attempt) {
    const char* links = "CAN";
    if (!canOnlyAddress(address) && way.connectionMethod == KLineOnly) links = "KWP";
    if (!canOnlyAddress(address) && way.connectionMethod == CanAndKLine) links = "CAN i KWP";
    return std::string("Trwa łączenie (") + links + "), próba " + std::to_string(attempt);
}

}  // namespace hd::cli
