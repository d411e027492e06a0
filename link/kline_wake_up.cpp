#include "link/kline_wake_up.h"

#include <bit>

#include "link/port/interface_framing.h"
#include "link/port/transfer_result.h"

namespace hd {
namespace {

// The bus must have been idle this long before a unit listens for its address.
constexpr int64_t kIdleBeforeAddressMs = 350;
// Ten bits at 5 baud take 2 s; the unit then answers within 300 ms.
constexpr int64_t kKeyBytesTimeoutMs = 4000;
// The unit expects the complement 25 to 50 ms after its second key byte.
constexpr int64_t kKeyByteComplementDelayMs = 30;
constexpr int64_t kComplementWriteTimeoutMs = 5000;
constexpr uint8_t kSyncByte = 0x55;

}  // namespace

uint8_t kLineAddressByte(uint8_t address) {
    const uint8_t low = address & 0x7F;
    return std::popcount(low) % 2 == 0 ? static_cast<uint8_t>(low | 0x80) : low;
}

std::optional<KeyBytes> wakeUpKLineUnit(LinkPort& port, uint8_t address) {
    waitMs(kIdleBeforeAddressMs);
    // A command that did not go out shows as missing key bytes below.
    setLines(port, lines::KLine);
    const uint8_t addressByte[] = {kLineAddressByte(address)};
    sendCommand(port, makeCommand(command::FiveBaudAddress, addressByte));

    std::array<uint8_t, 3> answer{};  // sync byte, key byte 1, key byte 2
    if (port.readBytes(answer.size(), answer.data(), kKeyBytesTimeoutMs) != transfer::Ok ||
        answer[0] != kSyncByte)
        return std::nullopt;

    waitMs(kKeyByteComplementDelayMs);
    if (writeByteEcho(port, static_cast<uint8_t>(~answer[2]), kComplementWriteTimeoutMs) !=
        transfer::Ok)
        return std::nullopt;
    return KeyBytes{answer[1], answer[2]};
}

}  // namespace hd
