#include "sim/kw1281_unit_link.h"

#include <algorithm>

#include "link/kw1281/kw1281_transport.h"

namespace hd::sim {

using namespace kw1281_timing;
using kw1281::complement;
using kw1281::kBlockEnd;

Kw1281UnitLink::Kw1281UnitLink(KLineEndpoint& line, const Kw1281UnitConfig& config)
    : line_(line), config_(config), lineTime_(clock::now()) {}

bool Kw1281UnitLink::gone() const {
    const auto silentAfter = config_.inject.silentAfterBlocks;
    return line_.closed() || (silentAfter && blocksSent_ >= *silentAfter);
}

void Kw1281UnitLink::pause(ProtocolDuration duration) {
    lineTime_ += duration;
    line_.pause(lineTime_ - clock::now());
}

void Kw1281UnitLink::transmit(uint8_t byte) {
    // The byte reaches the tester when its stop bit has gone out; if the
    // unit's thread was held up, that is later, and the tester's time to
    // answer counts from then.
    pause(kByteTime);
    lineTime_ = std::max(lineTime_, clock::now());
    line_.send(byte);
}

std::optional<uint8_t> Kw1281UnitLink::receiveWithin(ProtocolDuration window) {
    const ProtocolDuration end = lineTime_ + window;
    // Bytes reach the unit through the interface's thread; one that arrived in
    // time may be handed over a little later, so the unit looks a while longer
    // and judges by the arrival.
    const auto handOver =
        std::chrono::duration_cast<ProtocolDuration>(kHandOverGrace * clock::scale());
    const auto byte = line_.receive(end + handOver - clock::now());
    if (!byte) return std::nullopt;
    // A byte that came after the window is too late, however soon the unit
    // looked; it is gone from the line all the same.
    const ProtocolDuration arrival = line_.lastReceivedAt();
    if (arrival > end) return std::nullopt;
    lineTime_ = std::max(lineTime_, arrival);
    return byte;
}

bool Kw1281UnitLink::awaitComplement(uint8_t byte) {
    return receiveWithin(kByteWindow) == complement(byte);
}

void Kw1281UnitLink::acknowledge(uint8_t byte) {
    pause(kInterByte);
    if (config_.inject.wrongComplementAt == complementsSent_) {
        transmit(static_cast<uint8_t>(complement(byte) ^ 0x5A));
        pause(kInterByte);
    }
    ++complementsSent_;
    transmit(complement(byte));
}

bool Kw1281UnitLink::wakeUp() {
    const Kw1281Injection& inject = config_.inject;
    // A unit hears its address only on a line that was quiet before it.
    if (line_.idleBeforeAddress() < kIdleBeforeAddress || inject.noSync) return false;
    pause(config_.syncDelay - kByteTime);
    transmit(inject.syncByte);
    pause(kSyncToKeyByte);
    transmit(config_.keyBytes[0]);
    pause(kKeyByteGap);
    transmit(config_.keyBytes[1]);
    return awaitComplement(config_.keyBytes[1]);
}

bool Kw1281UnitLink::sendBlock(const UnitBlock& block) {
    if (gone()) return false;
    std::vector<uint8_t> bytes{static_cast<uint8_t>(block.data.size() + 3), ++counter_,
                               block.title};
    bytes.insert(bytes.end(), block.data.begin(), block.data.end());
    pause(kAnswerDelay - kByteTime);
    if (config_.inject.garbageBeforeBlock == blocksSent_) {
        for (uint8_t byte : config_.inject.garbage)
            transmit(byte);
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) pause(kInterByte);
        transmit(bytes[i]);
        if (!awaitComplement(bytes[i])) return false;
    }
    pause(kInterByte);
    transmit(kBlockEnd);
    ++blocksSent_;
    return true;
}

std::optional<UnitBlock> Kw1281UnitLink::receiveBlock() {
    // The tester's next block must start within the link time-out of our last one.
    const ProtocolDuration deadline = lineTime_ + kLinkTimeout;
    while (!gone()) {
        const auto length = receiveWithin(deadline - lineTime_);
        if (!length) return std::nullopt;
        if (auto block = receiveBlockStartingWith(*length)) return block;
    }
    return std::nullopt;
}

std::optional<UnitBlock> Kw1281UnitLink::receiveBlockStartingWith(uint8_t length) {
    // Length, counter and title at least; a shorter block is noise.
    if (length < 3) return std::nullopt;
    acknowledge(length);
    std::vector<uint8_t> bytes;  // counter, title, data
    for (int i = 1; i < length; ++i) {
        const auto byte = receiveWithin(kByteWindow);
        if (!byte) return std::nullopt;
        acknowledge(*byte);
        bytes.push_back(*byte);
    }
    if (receiveWithin(kByteWindow) != kBlockEnd) return std::nullopt;
    // The tester counts on from our last block; anything else is not for us.
    if (bytes[0] != static_cast<uint8_t>(counter_ + 1)) return std::nullopt;
    counter_ = bytes[0];
    return UnitBlock{bytes[1], std::vector<uint8_t>(bytes.begin() + 2, bytes.end())};
}

}  // namespace hd::sim
