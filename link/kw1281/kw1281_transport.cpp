#include "link/kw1281/kw1281_transport.h"

#include <algorithm>

#include "link/port/clock.h"
#include "link/port/interface_framing.h"
#include "link/port/transfer_result.h"

namespace hd {

Kw1281Block Kw1281Block::make(uint8_t title, std::span<const uint8_t> data) {
    Kw1281Block block;
    const size_t count = std::min(data.size(), kMaxData);
    block.bytes[0] = static_cast<uint8_t>(count + 3);
    block.bytes[2] = title;
    std::copy_n(data.begin(), count, block.bytes.begin() + 3);
    block.bytes.back() = kw1281::kBlockEnd;
    return block;
}

namespace kw1281 {
namespace {

constexpr int64_t kReceiveTimeoutMs = 3500;
constexpr int64_t kComplementWriteTimeoutMs = 500;
constexpr int64_t kByteWriteTimeoutMs = 1000;
constexpr int64_t kComplementReadTimeoutMs = 1000;
constexpr int64_t kComplementDeadlineMs = 3500;
constexpr int kByteAttempts = 2;
// A block holds at least counter and title besides its end byte.
constexpr int kShortestBlockLength = 3;

}  // namespace

int receiveByte(LinkPort& port, bool acknowledge) {
    const int byte = port.readByte(kReceiveTimeoutMs);
    if (byte < 0 || !acknowledge) return byte;
    waitMs(kInterByteMs);
    const int written =
        writeByteEcho(port, complement(static_cast<uint8_t>(byte)), kComplementWriteTimeoutMs);
    return written == transfer::Ok ? byte : written;
}

int sendByte(LinkPort& port, uint8_t byte, bool expectComplement) {
    const int written = writeByteEcho(port, byte, kByteWriteTimeoutMs);
    if (written != transfer::Ok || !expectComplement) return written;
    const ProtocolDuration deadline =
        clock::now() + std::chrono::milliseconds(kComplementDeadlineMs);
    for (;;) {
        const int answer = port.readByte(kComplementReadTimeoutMs);
        if (answer < 0) return answer;
        if (answer == complement(byte)) return transfer::Ok;
        // Anything else on the line is skipped until the complement comes.
        if (clock::now() > deadline) return transfer::WriteTimedOut;
    }
}

int sendBlock(LinkPort& port, Kw1281Block block, uint8_t lastCounter, int64_t leadMs) {
    block.bytes[1] = static_cast<uint8_t>(lastCounter + 1);
    waitMs(leadMs - kInterByteMs);
    for (size_t i = 0; i < block.length(); ++i) {
        bool acknowledged = false;
        for (int attempt = 0; attempt < kByteAttempts && !acknowledged; ++attempt) {
            waitMs(kInterByteMs);
            acknowledged = sendByte(port, block.bytes[i], true) == transfer::Ok;
        }
        if (!acknowledged) return transfer::CouldNotStart;
    }
    waitMs(kInterByteMs);
    sendByte(port, kBlockEnd, false);
    return transfer::Ok;
}

bool receiveBlock(LinkPort& port, Kw1281ReceivedBlock& block) {
    const int length = receiveByte(port, true);
    // A length below 3 leaves no room for counter and title: such a block would
    // be read from what an earlier block left behind.
    if (length < kShortestBlockLength) return false;
    block.length = static_cast<uint8_t>(length);
    for (int i = 0; i + 1 < length; ++i) {
        const int byte = receiveByte(port, true);
        if (byte < 0) return false;
        block.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(byte);
    }
    const int end = receiveByte(port, false);
    if (end < 0) return false;
    block.endByte = static_cast<uint8_t>(end);
    // Every block ends with 0x03; another byte there means the length byte was
    // not a length (noise on the line), and the rest was read out of step.
    return end == kBlockEnd;
}

int exchangeAck(LinkPort& port, Kw1281ReceivedBlock& lastBlock) {
    if (sendBlock(port, Kw1281Block::make(kw1281_title::Acknowledge), lastBlock.counter(),
                  kLeadMs) != transfer::Ok)
        return transfer::Failed;
    return receiveBlock(port, lastBlock) ? transfer::Ok : transfer::TimedOut;
}

int exchangeAcks(LinkPort& port, Kw1281ReceivedBlock& lastBlock, int count) {
    for (int i = 0; i < count; ++i) {
        const int result = exchangeAck(port, lastBlock);
        if (result != transfer::Ok) return result;
    }
    return transfer::Ok;
}

}  // namespace kw1281
}  // namespace hd
