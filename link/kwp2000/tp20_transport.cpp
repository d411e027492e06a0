#include "link/kwp2000/tp20_transport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <utility>

#include "link/port/can_frames.h"
#include "link/port/clock.h"
#include "link/port/interface_framing.h"
#include "link/port/transfer_result.h"

namespace hd {
namespace {

// Opcodes of the first data byte of a TP2.0 frame.
namespace op {
constexpr uint8_t ParameterRequest = 0xA0;
constexpr uint8_t ParameterAnswer = 0xA1;
constexpr uint8_t ChannelTest = 0xA3;
constexpr uint8_t Break = 0xA4;
constexpr uint8_t Disconnect = 0xA8;
constexpr uint8_t ChannelAccepted = 0xD0;  // byte 1 of the set-up answer
constexpr uint8_t Acknowledge = 0xB0;      // plus the next sequence number
// Data frames (opcode below 0x40): sequence number in the low nibble.
constexpr uint8_t NoAcknowledge = 0x20;  // clear: the receiver acknowledges this frame
constexpr uint8_t LastFrame = 0x10;
constexpr uint8_t FirstControlOpcode = 0x40;
// An acknowledgement: 0xB0 + n ready, 0x90 + n not ready.
constexpr uint8_t AcknowledgeMask = 0xD0;
constexpr uint8_t AcknowledgeBits = 0x90;
constexpr uint8_t Ready = 0x20;
}  // namespace op

constexpr uint8_t kSequenceMask = 0x0F;  // sequence numbers count modulo 16
constexpr size_t kFramePayload = 7;
constexpr uint8_t kMoreMessagesFollow = 0x80;  // high length byte of a split answer
// A split answer of more parts than this is no valid answer; the parts beyond
// the slots each replace the one in the last slot.
constexpr size_t kMaxAnswerParts = 32;

// Set-up and parameter answers come within 1000 ms; acknowledgements, answer
// frames and channel-test answers within 5000 ms.
constexpr int64_t kSetupTimeoutMs = 1000;
constexpr int64_t kExchangeTimeoutMs = 5000;
// Pauses before our frames: the set-up frame, the parameter request, the
// frames of a message after the first, our answers to a break or disconnect
// while sending and while receiving, and the parameter answer to the unit's
// channel test.
constexpr int64_t kSetupLeadMs = 30;
constexpr int64_t kParameterLeadMs = 10;
constexpr int64_t kNextFrameLeadMs = 10;
constexpr int64_t kSendingAnswerLeadMs = 70;
constexpr int64_t kReceivingAnswerLeadMs = 20;
constexpr int64_t kParameterAnswerLeadMs = 5;

// Three sends without an acknowledgement, or three not-ready answers, give up.
constexpr int kMaxSends = 3;
constexpr int kMaxNotReady = 3;

// Our parameters: block size 15, T1 100 ms, T3 5 ms (A0 asks, A1 answers the
// unit's channel test).
constexpr std::array<uint8_t, 6> kParameterRequest{
    op::ParameterRequest, 0x0F, 0x8A, 0xFF, 0x32, 0xFF};
constexpr std::array<uint8_t, 6> kParameterAnswer{
    op::ParameterAnswer, 0x0F, 0x64, 0x9C, 0x0A, 0x9C};

// TP2.0 logical addresses by diagnostic address.
constexpr std::pair<uint8_t, uint8_t> kDestinations[] = {
    {0x01, 0x01}, {0x02, 0x02}, {0x03, 0x03}, {0x04, 0x13}, {0x05, 0x31}, {0x06, 0x35},
    {0x07, 0x3F}, {0x08, 0x2C}, {0x09, 0x20}, {0x0D, 0x24}, {0x0E, 0x58}, {0x0F, 0x4F},
    {0x10, 0x1D}, {0x11, 0x15}, {0x13, 0x0B}, {0x14, 0x0C}, {0x15, 0x05}, {0x16, 0x2A},
    {0x17, 0x07}, {0x18, 0x2F}, {0x19, 0x1F}, {0x1B, 0x1E}, {0x1C, 0x40}, {0x1D, 0x2B},
    {0x1E, 0x50}, {0x1F, 0x5F}, {0x20, 0x16}, {0x21, 0x16}, {0x22, 0x0A}, {0x23, 0x0D},
    {0x25, 0x14}, {0x26, 0x30}, {0x27, 0x3E}, {0x28, 0x45}, {0x29, 0x38}, {0x2E, 0x54},
    {0x2F, 0x4C}, {0x30, 0x3B}, {0x31, 0x01}, {0x32, 0x18}, {0x34, 0x04}, {0x36, 0x26},
    {0x37, 0x5B}, {0x38, 0x27}, {0x39, 0x39}, {0x3C, 0x1C}, {0x3D, 0x3A}, {0x3E, 0x62},
    {0x42, 0x22}, {0x44, 0x09}, {0x46, 0x21}, {0x47, 0x53}, {0x48, 0x37}, {0x4B, 0x39},
    {0x4C, 0x08}, {0x4E, 0x5D}, {0x4F, 0x28}, {0x52, 0x23}, {0x53, 0x19}, {0x55, 0x06},
    {0x56, 0x52}, {0x57, 0x57}, {0x59, 0x41}, {0x5B, 0x44}, {0x5C, 0x1A}, {0x5D, 0x4B},
    {0x5E, 0x5E}, {0x5F, 0x4D}, {0x61, 0x33}, {0x62, 0x24}, {0x63, 0x46}, {0x65, 0x29},
    {0x66, 0x36}, {0x67, 0x5C}, {0x68, 0x32}, {0x69, 0x43}, {0x6C, 0x49}, {0x6D, 0x34},
    {0x6E, 0x3D}, {0x6F, 0x3C}, {0x71, 0x0E}, {0x72, 0x25}, {0x73, 0x47}, {0x74, 0x1B},
    {0x75, 0x55}, {0x76, 0x2D}, {0x77, 0x5A}, {0x78, 0x25}, {0x7D, 0x2E}, {0x7E, 0x48},
    {0x7F, 0x4E}, {0x91, 0x03}, {0x93, 0x04}, {0x9A, 0x05},
};

// A wait whose end does not move when frames we skip arrive meanwhile.
class Deadline {
public:
    explicit Deadline(int64_t ms) { restart(ms); }
    void restart(int64_t ms) { end_ = clock::now() + std::chrono::milliseconds(ms); }
    int64_t remainingMs() const {
        const auto left = end_ - clock::now();
        return std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }

private:
    ProtocolDuration end_{};
};

CanFrame makeFrame(uint32_t identifier, std::span<const uint8_t> data) {
    CanFrame frame;
    frame.identifier = identifier;
    frame.count = static_cast<uint8_t>(std::min(data.size(), frame.data.size()));
    std::copy_n(data.begin(), frame.count, frame.data.begin());
    return frame;
}

int sendOpcode(LinkPort& port, const TpChannel& channel, uint8_t opcode, int64_t leadMs) {
    const uint8_t data[] = {opcode};
    return sendCanFrame(port, makeFrame(channel.transmitIdentifier, data), leadMs);
}

// The next frame on `identifier` before the deadline; frames on other
// identifiers are skipped. Nothing when none came (or a report was bad).
std::optional<CanFrame> receiveFrameOn(LinkPort& port, DiagSession& session, uint32_t identifier,
                                       const Deadline& deadline) {
    while (auto frame = receiveCanFrame(port, session, deadline.remainingMs())) {
        if (frame->identifier == identifier) return frame;
    }
    return std::nullopt;
}

// The frame's opcode; a frame without data has none and is skipped by callers.
std::optional<uint8_t> opcodeOf(const CanFrame& frame) {
    if (frame.count == 0) return std::nullopt;
    return frame.data[0];
}

// Waits for the unit's acknowledgement of `frame` (a data frame that asked for
// one), sending it again after a time-out.
int awaitAcknowledgement(LinkPort& port, DiagSession& session, const CanFrame& frame) {
    const TpChannel& channel = session.canChannel;
    int64_t timeoutMs = kExchangeTimeoutMs;
    Deadline deadline(timeoutMs);
    int timeOuts = 0;
    int notReady = 0;
    for (;;) {
        const auto answer = receiveFrameOn(port, session, channel.receiveIdentifier, deadline);
        if (!answer) {
            if (++timeOuts == kMaxSends) {
                sendOpcode(port, session.canChannel, op::Disconnect, kSendingAnswerLeadMs);
                return -3;
            }
            if (sendCanFrame(port, frame, kNextFrameLeadMs) != transfer::Ok) return -2;
            deadline.restart(timeoutMs);
            continue;
        }
        const auto opcode = opcodeOf(*answer);
        if (!opcode) continue;
        if (*opcode == op::Break) {
            if (sendOpcode(port, session.canChannel, op::Break, kSendingAnswerLeadMs) !=
                transfer::Ok)
                return -2;
        } else if (*opcode == op::Disconnect) {
            sendOpcode(port, session.canChannel, op::Disconnect, kSendingAnswerLeadMs);
            return 2;
        } else if ((*opcode & op::AcknowledgeMask) == op::AcknowledgeBits) {
            if (*opcode & op::Ready) return 0;
            if (++notReady == kMaxNotReady) {
                sendOpcode(port, session.canChannel, op::Disconnect, kSendingAnswerLeadMs);
                return -3;
            }
            // Not ready: the unit asks us to send again after its T1.
            timeoutMs = channel.notReadyWaitMs;
            deadline.restart(timeoutMs);
        }
        // A channel test or anything else from the unit is not an answer here.
    }
}

// One TP2.0 message of an answer as it arrives: two length bytes, then the
// KWP2000 data. More than a length byte can announce is no valid message.
struct IncomingMessage {
    enum class State { Undetermined, Positive, Pending, Negative };
    static constexpr size_t kCapacity = 2 + 255;

    std::array<uint8_t, kCapacity> payload{};
    size_t position = 0;
    State state = State::Undetermined;
    bool more = false;

    // The first frame tells what the message is.
    void classify(const CanFrame& first, uint8_t positiveResponse) {
        const auto at = [&first](size_t i) -> std::optional<uint8_t> {
            if (i >= first.count) return std::nullopt;
            return first.data[i];
        };
        if (at(3) == positiveResponse)
            state = State::Positive;
        else if (at(5) == 0x78)
            state = State::Pending;
        else
            state = State::Negative;
        more = at(1) == kMoreMessagesFollow;
    }
    bool append(const CanFrame& frame) {
        const size_t count = frame.count - 1u;
        if (position + count > payload.size()) return false;
        std::copy_n(frame.data.begin() + 1, count, payload.begin() + position);
        position += count;
        return true;
    }
    // Into a slot in the message layout: as many data bytes as the low length
    // byte announces, arrived and fit a slot.
    void store(KwpMessage& slot, uint8_t marker) const {
        const size_t arrived = position > 2 ? position - 2 : 0;
        const size_t announced = position > 1 ? payload[1] : 0;
        const size_t length = std::min({announced, arrived, KwpMessage::kMaxAnswerData});
        slot = KwpMessage{};
        slot.dataLength = static_cast<uint8_t>(length);
        slot.bytes[0] = static_cast<uint8_t>(0x80 + length);
        slot.bytes[1] = marker;
        std::copy_n(payload.begin() + 2, length, slot.bytes.begin() + KwpMessage::kHeaderSize);
    }
    uint8_t lowLength() const { return position > 1 ? payload[1] : 0; }
};

// Receives one message of an answer, acknowledging where the unit asks.
// Nothing when the message is complete; else the result that ends the receive:
// 2 the unit disconnected, 3 it broke off, -2 or -3.
std::optional<int> receiveOneMessage(LinkPort& port, DiagSession& session, uint8_t positiveResponse,
                                     IncomingMessage& message) {
    TpChannel& channel = session.canChannel;
    Deadline deadline(kExchangeTimeoutMs);
    for (;;) {
        const auto frame = receiveFrameOn(port, session, channel.receiveIdentifier, deadline);
        if (!frame) return -3;
        const auto opcode = opcodeOf(*frame);
        if (!opcode) continue;
        if (*opcode == op::ChannelTest) {
            const CanFrame answer = makeFrame(channel.transmitIdentifier, kParameterAnswer);
            if (sendCanFrame(port, answer, kParameterAnswerLeadMs) != transfer::Ok) return -2;
            // A channel test ends a message begun; between messages it changes nothing.
            if (message.position > 0) return std::nullopt;
            continue;
        }
        if (*opcode == op::Break || *opcode == op::Disconnect) {
            if (sendOpcode(port, session.canChannel, *opcode, kReceivingAnswerLeadMs) !=
                transfer::Ok)
                return -2;
            return *opcode == op::Break ? 3 : 2;
        }
        if (*opcode >= op::FirstControlOpcode) continue;
        if (message.position == 0) message.classify(*frame, positiveResponse);
        if (!message.append(*frame)) return -3;
        deadline.restart(kExchangeTimeoutMs);
        channel.nextReceiveSequence = (*opcode + 1) & kSequenceMask;
        if (!(*opcode & op::NoAcknowledge)) {
            const uint8_t ack = op::Acknowledge + channel.nextReceiveSequence;
            if (sendOpcode(port, session.canChannel, ack, kTpAcknowledgeLeadMs) != transfer::Ok)
                return -2;
        }
        if (*opcode & op::LastFrame) return std::nullopt;
    }
}

}  // namespace

Tp20Addresses tp20Addresses(uint8_t controlUnitAddress) {
    Tp20Addresses addresses;
    if (controlUnitAddress >= 0x01 && controlUnitAddress <= 0x7F) {
        addresses.setupIdentifier = 0x200;
        addresses.receiveIdentifier = 0x300;
    } else if (controlUnitAddress == 0x91 || controlUnitAddress == 0x93 ||
               controlUnitAddress == 0x9A) {
        addresses.setupIdentifier = 0x202;
        addresses.receiveIdentifier = 0x3CA;
    }
    for (const auto& [address, destination] : kDestinations) {
        if (address == controlUnitAddress) addresses.destination = destination;
    }
    return addresses;
}

uint32_t decodeTimingByte(uint8_t timing) {
    const uint32_t count = timing & 0x3F;
    switch (timing >> 6) {
        case 0:
            return count / 10;
        case 1:
            return count;
        case 2:
            return count * 10;
        default:
            return count * 100;
    }
}

int connectCan(LinkPort& port, DiagSession& session) {
    session.connectResult = 0;
    setLines(port, lines::Can);
    port.setDtr(false);
    if (openChannel(port, session, session.controlUnitAddress) != 0) return 0;
    if (setChannelParameters(port, session) != 0) return 0;
    session.connectResult = static_cast<uint8_t>(ProtocolKind::Kwp2000Can);
    return session.connectResult;
}

int sendCanFrame(LinkPort& port, const CanFrame& frame, int64_t leadMs) {
    if (leadMs != 0) waitMs(leadMs);
    InterfacePacket packet = canFrameCommand(frame);
    return transmitPacket(port, packet) == transfer::Ok ? transfer::Ok : transfer::CouldNotStart;
}

std::optional<CanFrame> receiveCanFrame(LinkPort& port, DiagSession& session, int64_t timeoutMs) {
    InterfacePacket& report = session.lastInterfaceReply;
    if (receiveReport(port, report, timeoutMs) != ReportStatus::Received) return std::nullopt;
    const auto frame = canFrameOf(report);
    if (frame) session.canChannel.lastReceivedFrame = *frame;
    return frame;
}

int openChannel(LinkPort& port, DiagSession& session, uint8_t controlUnitAddress) {
    const Tp20Addresses addresses = tp20Addresses(controlUnitAddress);
    TpChannel& channel = session.canChannel;
    channel.receiveIdentifier = addresses.receiveIdentifier;
    const uint8_t setup[] = {addresses.destination,
                             0xC0,
                             0x00,
                             0x10,
                             static_cast<uint8_t>(addresses.receiveIdentifier),
                             static_cast<uint8_t>(addresses.receiveIdentifier >> 8 & 0x0F),
                             0x01};
    if (sendCanFrame(port, makeFrame(addresses.setupIdentifier, setup), kSetupLeadMs) !=
        transfer::Ok)
        return -2;
    const Deadline deadline(kSetupTimeoutMs);
    const auto answer = receiveFrameOn(port, session, 0x200u + addresses.destination, deadline);
    if (!answer) return -3;
    if (answer->count < 2 || answer->data[1] != op::ChannelAccepted) return 1;
    if (answer->count < 6 || answer->data[5] > 0x0F) return 2;
    channel.transmitIdentifier = static_cast<uint32_t>(answer->data[5] << 8 | answer->data[4]);
    return 0;
}

int setChannelParameters(LinkPort& port, DiagSession& session) {
    TpChannel& channel = session.canChannel;
    channel.transmitSequenceCounter = 0;
    channel.transmitSequenceMask = kSequenceMask;
    if (sendCanFrame(port, makeFrame(channel.transmitIdentifier, kParameterRequest),
                     kParameterLeadMs) != transfer::Ok)
        return -2;
    const Deadline deadline(kSetupTimeoutMs);
    const auto answer = receiveFrameOn(port, session, channel.receiveIdentifier, deadline);
    if (!answer) return -3;
    if (answer->count < 3 || answer->data[0] != op::ParameterAnswer) return 1;
    channel.unitBlockSize = answer->data[1];
    channel.notReadyWaitMs = decodeTimingByte(answer->data[2]);
    return 0;
}

int channelTest(LinkPort& port, DiagSession& session) {
    if (sendOpcode(port, session.canChannel, op::ChannelTest, session.canSendDelay) != transfer::Ok)
        return -2;
    const Deadline deadline(kExchangeTimeoutMs);
    const auto answer =
        receiveFrameOn(port, session, session.canChannel.receiveIdentifier, deadline);
    if (!answer) return -3;
    const auto opcode = opcodeOf(*answer);
    return opcode == op::ParameterAnswer || opcode == op::ChannelTest ? 0 : 1;
}

int channelTestTimes(LinkPort& port, DiagSession& session, int count) {
    for (int i = 0; i < count; ++i) {
        const int result = channelTest(port, session);
        if (result != 0) return result;
    }
    return 0;
}

int sendTpMessage(LinkPort& port, DiagSession& session, const KwpMessage& message,
                  int64_t extraLeadMs) {
    TpChannel& channel = session.canChannel;
    const size_t dataLength = std::min<size_t>(message.dataLength, KwpMessage::kMaxRequestData);
    std::array<uint8_t, 2 + KwpMessage::kMaxRequestData> payload{0x00,
                                                                 static_cast<uint8_t>(dataLength)};
    std::copy_n(message.data().begin(), dataLength, payload.begin() + 2);
    const size_t payloadLength = 2 + dataLength;
    // A block size outside 1..15 would let the sequence numbers wrap unacknowledged.
    const size_t blockSize = channel.unitBlockSize >= 1 && channel.unitBlockSize <= kSequenceMask
                                 ? channel.unitBlockSize
                                 : kSequenceMask;
    int64_t leadMs = extraLeadMs + kTpFirstFrameLeadMs;
    size_t sinceAcknowledgement = 0;
    for (size_t at = 0; at < payloadLength; at += kFramePayload) {
        const size_t count = std::min(kFramePayload, payloadLength - at);
        const bool last = at + count == payloadLength;
        const bool wantsAcknowledgement = last || ++sinceAcknowledgement == blockSize;
        uint8_t opcode = channel.transmitSequenceCounter++ & channel.transmitSequenceMask;
        if (last)
            opcode |= op::LastFrame;
        else if (!wantsAcknowledgement)
            opcode |= op::NoAcknowledge;
        std::array<uint8_t, 8> data{opcode};
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(at), count, data.begin() + 1);
        const CanFrame frame =
            makeFrame(channel.transmitIdentifier, std::span(data).first(count + 1));
        if (sendCanFrame(port, frame, leadMs) != transfer::Ok) return -2;
        leadMs = kNextFrameLeadMs;
        if (wantsAcknowledgement) {
            const int result = awaitAcknowledgement(port, session, frame);
            if (result != 0) return result;
            sinceAcknowledgement = 0;
        }
    }
    return 0;
}

int receiveTpMessages(LinkPort& port, DiagSession& session, uint8_t positiveResponse) {
    auto& slots = session.kwpAnswers;
    slots.fill(KwpMessage{});
    size_t slot = 0;
    // Response-pending messages and the parts of a split answer are bounded, so
    // that a unit that talks without end cannot hold the link.
    int pending = 0;
    size_t parts = 0;
    using State = IncomingMessage::State;
    for (;;) {
        IncomingMessage message;
        if (const auto ended = receiveOneMessage(port, session, positiveResponse, message))
            return *ended;
        if (message.state == State::Pending) {
            if (++pending > kMaxPendingAnswers) return -3;
            continue;
        }
        pending = 0;
        if (!message.more) {
            message.store(slots[slot], 0x00);
            return message.state == State::Negative ? 1 : 0;
        }
        if (++parts > kMaxAnswerParts) return -3;
        if (message.state == State::Positive && message.lowLength() > 1) {
            message.store(slots[slot], kMoreMessagesFollow);
            if (slot < kKwpAnswerSlots - 1) ++slot;
        }
    }
}

}  // namespace hd
