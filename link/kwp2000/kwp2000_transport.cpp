/*
 * Carries KWP2000 messages on the K-line. sendMessage puts the session's target and source
 * addresses and a checksum into a request, then writes it byte by byte, each byte checked against
 * its echo. receiveMessage reads the unit's answer into session.kwpAnswers[0] and reads again
 * while the unit answers response pending. testerPresent pairs the two and checks for the positive
 * answer. Each receive overwrites that same slot.
 */
#include "link/kwp2000/kwp2000_transport.h"

#include <span>

#include "link/port/interface_framing.h"
#include "link/port/transfer_result.h"

namespace hd {
namespace {

constexpr int64_t kByteWriteTimeoutMs = 500;
// The unit answers within 5000 ms (P2 extended); once it has started, the
// rest of the message follows within 3500 ms.
constexpr int64_t kAnswerStartTimeoutMs = 5000;
constexpr int64_t kAnswerRestTimeoutMs = 3500;

constexpr uint8_t kLengthMask = 0x3F;
constexpr uint8_t kNegativeResponse = 0x7F;
constexpr uint8_t kResponsePending = 0x78;
constexpr uint8_t kTesterPresent = 0x3E;

// Reads one message from the line; false when it is incomplete or corrupt.
bool readOneMessage(LinkPort& port, KwpMessage& into) {
    // dataLength stays zero unless the whole message passes the checks below.
    into = KwpMessage{};
    // Format byte, target, source and the first data byte.
    if (port.readBytes(4, into.bytes.data(), kAnswerStartTimeoutMs) != transfer::Ok) return false;
    // The low six bits of the format byte give the data length. For example, format 0x83 means
    // three data bytes, so the second read takes the last two data bytes and the checksum.
    const size_t length = into.format() & kLengthMask;
    if (length == 0) return false;
    // The other data bytes and the checksum: `length` bytes in all.
    if (port.readBytes(length, into.bytes.data() + 4, kAnswerRestTimeoutMs) != transfer::Ok)
        return false;
    const size_t checksumAt = KwpMessage::kHeaderSize + length;
    if (packetChecksum(std::span(into.bytes).first(checksumAt)) != into.bytes[checksumAt])
        return false;
    into.dataLength = static_cast<uint8_t>(length);
    return true;
}

bool isResponsePending(const KwpMessage& message) {
    // The 7F answer with code 78 means the unit needs more time; only the read repeats, and the
    // request is not sent again.
    return message.has(2) && message.data()[0] == kNegativeResponse &&
           message.data()[2] == kResponsePending;
}

}  // namespace

int sendMessage(LinkPort& port, DiagSession& session, KwpMessage& message, int64_t leadMs) {
    message.bytes[1] = session.kwpTargetAddress;
    message.bytes[2] = session.kwpSourceAddress;
    const size_t checksumAt = KwpMessage::kHeaderSize + message.dataLength;
    message.bytes[checksumAt] = packetChecksum(std::span(message.bytes).first(checksumAt));
    waitMs(leadMs);
    // The loop runs to checksumAt inclusive, so the checksum byte is written too.
    for (size_t i = 0; i <= checksumAt; ++i) {
        // There is no pause before the first byte, because leadMs has already passed.
        if (i > 0) waitMs(kKwpInterByteMs);
        if (writeByteEcho(port, message.bytes[i], kByteWriteTimeoutMs) != transfer::Ok)
            return transfer::CouldNotStart;
    }
    return transfer::Ok;
}

bool receiveMessage(LinkPort& port, DiagSession& session) {
    KwpMessage& response = session.kwpAnswers[0];
    // Up to kMaxPendingAnswers pending answers are skipped; if the read after them is still
    // pending, the receive fails.
    for (int pending = 0; pending <= kMaxPendingAnswers; ++pending) {
        if (!readOneMessage(port, response)) return false;
        if (!isResponsePending(response)) return true;
    }
    return false;
}

int testerPresent(LinkPort& port, DiagSession& session) {
    KwpMessage request = KwpMessage::request({kTesterPresent});
    if (sendMessage(port, session, request, kKwpRequestLeadMs) != transfer::Ok) return -2;
    if (!receiveMessage(port, session)) return -3;
    const KwpMessage& answer = session.kwpAnswers[0];
    // A positive answer is the service byte plus 0x40.
    return answer.data()[0] == kTesterPresent + 0x40 ? 0 : 1;
}

int testerPresentTimes(LinkPort& port, DiagSession& session, int count) {
    for (int i = 0; i < count; ++i) {
        const int result = testerPresent(port, session);
        if (result != 0) return result;
    }
    return 0;
}

}  // namespace hd
