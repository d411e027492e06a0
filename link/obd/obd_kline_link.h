#pragma once
// Generic OBD-II on the K-line, after the 5-baud wake-up at 0x33: ISO 9141-2
// (request header 68 6A F1, answers 48 6B unit) or ISO 14230-4 (format byte
// with the length, 33, F1; answers format byte, F1, unit). Every request goes
// to all units at once; each unit answers in one or more messages of its own,
// each closed by the sum of its bytes. Only the pauses tell where an ISO
// 9141-2 message ends, so the units keep P2min (25 ms) between messages and
// at most P1max (20 ms) between the bytes of one.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/kline_wake_up.h"
#include "link/obd/obd_link.h"

namespace hd::obd {

// The protocol the key bytes of a wake-up at 0x33 name: ISO 9141-2 for 08 08
// or 94 94, ISO 14230-4 for E9, 6B, 6D or EF followed by 8F; None otherwise.
ObdProtocol kLineObdProtocol(KeyBytes keyBytes);

// ISO 14230: the size of a whole message, header and checksum included, once
// its first bytes tell it; 0 for a header without addresses or with no data;
// nothing while more of the header is needed. `bytes` holds at least one byte.
std::optional<size_t> iso14230MessageSize(std::span<const uint8_t> bytes);

class ObdKLineLink final : public ObdLink {
public:
    // On a line whose units have just been woken and confirmed it.
    ObdKLineLink(LinkPort& port, ObdProtocol protocol);

    ObdProtocol protocol() const override { return protocol_; }
    // The request goes to every unit; with `unit` only that unit's answers are
    // returned. A request outside 1-7 bytes does not fit one message and is
    // not sent.
    Exchange exchange(std::span<const uint8_t> request, std::optional<uint32_t> unit) override;
    bool keepAlive() override;
    size_t pidsPerRequest() const override { return 1; }

private:
    bool send(std::span<const uint8_t> request);
    void waitForQuietLine();
    Exchange collect(std::optional<uint32_t> unit);
    std::vector<uint8_t> receiveRest(uint8_t first);
    // The next byte, if it comes by `end`.
    std::optional<uint8_t> receiveBy(ProtocolDuration end);

    LinkPort& port_;
    ObdProtocol protocol_;
    // When the last byte went out or came in: the pauses of the protocol
    // count from there.
    ProtocolDuration lineActiveAt_;
};

}  // namespace hd::obd
