#pragma once
// The unit's side of the KW1281 line: the answer to the 5-baud address, and
// blocks sent and received byte by byte with complements, on a real unit's
// timing. A unit abandons a block whose complement comes more than 55 ms late
// and leaves the line when the tester sends no block for about 1.1 s.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/kline_unit.h"
#include "sim/kline_unit_timing.h"
#include "sim/kw1281_unit_config.h"

namespace hd::sim {

namespace kw1281_timing {
using std::chrono::microseconds;
using std::chrono::milliseconds;
constexpr microseconds kByteTime = kKLineByteTime;
// The line must have been quiet this long before the unit takes its address.
constexpr milliseconds kIdleBeforeAddress{300};
constexpr milliseconds kSyncDelayMin{80};
constexpr milliseconds kSyncDelayMax{210};
// Between the sync byte and key byte 1, and between the key bytes.
constexpr milliseconds kSyncToKeyByte{10};
constexpr milliseconds kKeyByteGap{5};
// The unit's pause before a complement and before its next block byte.
constexpr milliseconds kInterByte{2};
// From the end of the tester's block to the unit's first answer byte.
constexpr milliseconds kAnswerDelay{35};
// The longest the unit waits for a complement or for the tester's next byte.
constexpr milliseconds kByteWindow{55};
// Without a block from the tester for this long the unit leaves the line.
constexpr milliseconds kLinkTimeout{1100};
}  // namespace kw1281_timing

struct UnitBlock {
    uint8_t title = 0;
    std::vector<uint8_t> data;
};

class Kw1281UnitLink {
public:
    Kw1281UnitLink(KLineEndpoint& line, const Kw1281UnitConfig& config);

    // Sync byte and key bytes after the address, then the tester's complement of
    // key byte 2. False when the unit does not come up.
    bool wakeUp();
    // One block with the next counter. False when the tester did not acknowledge
    // a byte in time (the block is abandoned) or the unit has fallen silent.
    bool sendBlock(const UnitBlock& block);
    // The tester's next block. Blocks with a wrong counter, a missing end byte
    // or a late byte are dropped; nothing after the link time-out.
    std::optional<UnitBlock> receiveBlock();
    // True once the unit has fallen silent (injected) or the line was taken away.
    bool gone() const;

private:
    bool awaitComplement(uint8_t byte);
    void acknowledge(uint8_t byte);
    std::optional<UnitBlock> receiveBlockStartingWith(uint8_t length);

    KLineEndpoint& line_;
    const Kw1281UnitConfig& config_;
    KLineUnitTiming timing_;
    uint8_t counter_ = 0;
    unsigned blocksSent_ = 0;
    unsigned complementsSent_ = 0;
};

}  // namespace hd::sim
