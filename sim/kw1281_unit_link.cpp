#include "sim/kw1281_unit_link.h"

namespace hd::sim {
namespace {

using namespace kw1281_timing;

constexpr uint8_t kBlockEnd = 0x03;

uint8_t complement(uint8_t byte) {
    return static_cast<uint8_t>(0xFF - byte);
}

}  // namespace

Kw1281UnitLink::Kw1281UnitLink(KLineEndpoint& line, const Kw1281UnitConfig& config)
    : line_(line), config_(config) {}

bool Kw1281UnitLink::gone() const {
    const auto silentAfter = config_.inject.silentAfterBlocks;
    return line_.closed() || (silentAfter && blocksSent_ >= *silentAfter);
}

void Kw1281UnitLink::transmit(uint8_t byte) {
    // The byte reaches the tester when its stop bit has gone out.
    line_.pause(kByteTime);
    line_.send(byte);
}

bool Kw1281UnitLink::awaitComplement(uint8_t byte) {
    const auto answer = line_.receive(kByteWindow);
    return answer == complement(byte);
}

void Kw1281UnitLink::acknowledge(uint8_t byte) {
    line_.pause(kInterByte);
    if (config_.inject.wrongComplementAt == complementsSent_) {
        transmit(static_cast<uint8_t>(complement(byte) ^ 0x5A));
        line_.pause(kInterByte);
    }
    ++complementsSent_;
    transmit(complement(byte));
}

bool Kw1281UnitLink::wakeUp() {
    const Kw1281Injection& inject = config_.inject;
    // A unit hears its address only on a line that was quiet before it.
    if (line_.idleBeforeAddress() < kIdleBeforeAddress || inject.noSync) return false;
    if (!line_.pause(config_.syncDelay - kByteTime)) return false;
    transmit(inject.syncByte);
    line_.pause(kSyncToKeyByte);
    transmit(config_.keyBytes[0]);
    line_.pause(kKeyByteGap);
    transmit(config_.keyBytes[1]);
    return awaitComplement(config_.keyBytes[1]);
}

bool Kw1281UnitLink::sendBlock(const UnitBlock& block) {
    if (gone()) return false;
    std::vector<uint8_t> bytes{static_cast<uint8_t>(block.data.size() + 3), ++counter_,
                               block.title};
    bytes.insert(bytes.end(), block.data.begin(), block.data.end());
    line_.pause(kAnswerDelay - kByteTime);
    if (config_.inject.garbageBeforeBlock == blocksSent_) {
        for (uint8_t byte : config_.inject.garbage)
            transmit(byte);
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) line_.pause(kInterByte);
        transmit(bytes[i]);
        if (!awaitComplement(bytes[i])) return false;
    }
    line_.pause(kInterByte);
    transmit(kBlockEnd);
    ++blocksSent_;
    return true;
}

std::optional<UnitBlock> Kw1281UnitLink::receiveBlock() {
    const ProtocolDuration deadline = clock::now() + kLinkTimeout;
    while (!gone()) {
        const ProtocolDuration left = deadline - clock::now();
        if (left <= ProtocolDuration::zero()) return std::nullopt;
        const auto length = line_.receive(left);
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
        const auto byte = line_.receive(kByteWindow);
        if (!byte) return std::nullopt;
        acknowledge(*byte);
        bytes.push_back(*byte);
    }
    if (line_.receive(kByteWindow) != kBlockEnd) return std::nullopt;
    // The tester counts on from our last block; anything else is not for us.
    if (bytes[0] != static_cast<uint8_t>(counter_ + 1)) return std::nullopt;
    counter_ = bytes[0];
    return UnitBlock{bytes[1], std::vector<uint8_t>(bytes.begin() + 2, bytes.end())};
}

}  // namespace hd::sim
