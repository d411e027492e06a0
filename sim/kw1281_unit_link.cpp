/*
 * Carries the unit's half of a KW1281 link over a KLineEndpoint through KLineUnitTiming. wakeUp
 * answers the 5-baud address with the sync and key bytes. sendBlock and receiveBlock move blocks
 * made of length, counter, title and data, each byte acknowledged by its complement and the block
 * closed by an end byte that gets none. One counter_ serves both directions: sendBlock raises it
 * before sending, and receiveBlock accepts only the block numbered one above it, so sends and
 * receives must alternate. blocksSent_ and complementsSent_ count what went out and trigger the
 * injected faults from the configuration.
 */
#include "sim/kw1281_unit_link.h"

#include <algorithm>

#include "link/kw1281/kw1281_transport.h"

namespace hd::sim {

using namespace kw1281_timing;
using kw1281::complement;
using kw1281::kBlockEnd;

Kw1281UnitLink::Kw1281UnitLink(KLineEndpoint& line, const Kw1281UnitConfig& config)
    : line_(line), config_(config), timing_(line) {}

// With silentAfterBlocks set to 3, the unit counts as gone once three blocks have been sent whole;
// abandoned blocks do not count.
bool Kw1281UnitLink::gone() const {
    const auto silentAfter = config_.inject.silentAfterBlocks;
    return line_.closed() || (silentAfter && blocksSent_ >= *silentAfter);
}

bool Kw1281UnitLink::awaitComplement(uint8_t byte) {
    // An empty receive never equals the complement, so a byte that is late fails the same way as a
    // wrong one.
    return timing_.receiveWithin(kByteWindow) == complement(byte);
}

void Kw1281UnitLink::acknowledge(uint8_t byte) {
    timing_.pause(kInterByte);
    // An empty wrongComplementAt never matches. When it does match, the complement XORed with 0x5A
    // goes out first and the right complement follows after another pause. The counter rises once
    // per acknowledged byte, so the fault hits exactly one byte.
    if (config_.inject.wrongComplementAt == complementsSent_) {
        timing_.transmit(static_cast<uint8_t>(complement(byte) ^ 0x5A));
        timing_.pause(kInterByte);
    }
    ++complementsSent_;
    timing_.transmit(complement(byte));
}

bool Kw1281UnitLink::wakeUp() {
    const Kw1281Injection& inject = config_.inject;
    // A unit hears its address only on a line that was quiet before it.
    if (line_.idleBeforeAddress() < kIdleBeforeAddress || inject.noSync) return false;
    timing_.pause(config_.syncDelay - kByteTime);
    timing_.transmit(inject.syncByte);
    timing_.pause(kSyncToKeyByte);
    timing_.transmit(config_.keyBytes[0]);
    timing_.pause(kKeyByteGap);
    timing_.transmit(config_.keyBytes[1]);
    // The unit comes up only when the tester answers key byte 2 with its complement within
    // kByteWindow.
    return awaitComplement(config_.keyBytes[1]);
}

bool Kw1281UnitLink::sendBlock(const UnitBlock& block) {
    if (gone()) return false;
    // The length byte counts counter, title and data but not the end byte, so a block with two
    // data bytes starts 05. counter_ is raised first: after the tester's block numbered 7 this one
    // carries 8, and FF wraps to 00.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(block.data.size() + 3), ++counter_,
                               block.title};
    bytes.insert(bytes.end(), block.data.begin(), block.data.end());
    timing_.pause(kAnswerDelay - kByteTime);
    // garbageBeforeBlock counts blocks from 0 against blocksSent_; the garbage bytes go out
    // without waiting for complements.
    if (config_.inject.garbageBeforeBlock == blocksSent_) {
        for (uint8_t byte : config_.inject.garbage)
            timing_.transmit(byte);
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) timing_.pause(kInterByte);
        timing_.transmit(bytes[i]);
        // An abandoned block leaves counter_ raised but blocksSent_ unchanged.
        if (!awaitComplement(bytes[i])) return false;
    }
    timing_.pause(kInterByte);
    timing_.transmit(kBlockEnd);
    ++blocksSent_;
    return true;
}

std::optional<UnitBlock> Kw1281UnitLink::receiveBlock() {
    // The tester's next block must start within the link time-out of our last one.
    const ProtocolDuration deadline = timing_.lineTime() + kLinkTimeout;
    // The deadline is fixed before the loop, so dropped noise does not extend it; each new wait
    // gets only the time that is left.
    while (!gone()) {
        const auto length = timing_.receiveWithin(deadline - timing_.lineTime());
        if (!length) return std::nullopt;
        if (auto block = receiveBlockStartingWith(*length)) return block;
    }
    return std::nullopt;
}

std::optional<UnitBlock> Kw1281UnitLink::receiveBlockStartingWith(uint8_t length) {
    // Length, counter and title at least; a shorter block is noise.
    if (length < 3) return std::nullopt;
    // A length below 3 is dropped without an acknowledgement, and receiveBlock keeps waiting for
    // another start byte until the deadline.
    acknowledge(length);
    std::vector<uint8_t> bytes;  // counter, title, data
    // Reads length − 1 bytes; for a length of 3 these are just the counter and the title.
    for (int i = 1; i < length; ++i) {
        const auto byte = timing_.receiveWithin(kByteWindow);
        if (!byte) return std::nullopt;
        acknowledge(*byte);
        bytes.push_back(*byte);
    }
    if (timing_.receiveWithin(kByteWindow) != kBlockEnd) return std::nullopt;
    // The tester counts on from our last block; anything else is not for us.
    if (bytes[0] != static_cast<uint8_t>(counter_ + 1)) return std::nullopt;
    // The counter is checked only after every byte was acknowledged, so a block with a wrong
    // counter is complemented in full and still dropped.
    counter_ = bytes[0];
    return UnitBlock{bytes[1], std::vector<uint8_t>(bytes.begin() + 2, bytes.end())};
}

}  // namespace hd::sim
