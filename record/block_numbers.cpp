/*
 * Derives block limits and the transmitted block byte from the protocol; the KWP2000 K-line and
 * CAN kinds share one rule.
 */
#include "record/block_numbers.h"

namespace hd {

BlockLimits blockLimits(ProtocolKind protocol) {
    if (protocol == ProtocolKind::Kwp2000KLine || protocol == ProtocolKind::Kwp2000Can)
        return {1, 254};
    return {0, 255};
}

std::optional<uint8_t> sentBlockNumber(ProtocolKind protocol, int32_t blockNumber) {
    const auto low = static_cast<uint8_t>(blockNumber & 0xFF);
    switch (protocol) {
        case ProtocolKind::Kw1281:
            return low;
        case ProtocolKind::Kwp2000KLine:
        case ProtocolKind::Kwp2000Can:
            // Example: block 256 has low byte 0 and goes out as 1; block 300 goes out as 44.
            return low == 0 || low == 255 ? 1 : low;
        default:
            return std::nullopt;
    }
}

}  // namespace hd
