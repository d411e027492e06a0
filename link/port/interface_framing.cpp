/*
 * Builds, checksums, sends and receives the interface's packets over a LinkPort. makeCommand fills
 * an InterfacePacket, packetWireBytes appends its checksum, and transmitPacket or writePacket put
 * it on the wire; sendCommand wraps transmitPacket in the DTR strobe. receiveReport reads the
 * length byte and hands over to receiveReportAfter, which reads the rest and checks the checksum.
 */
#include "link/port/interface_framing.h"

#include <algorithm>
#include <numeric>

#include "link/port/transfer_result.h"

namespace hd {
namespace {
constexpr int64_t kPacketByteTimeoutMs = 500;
constexpr int64_t kReportBodyTimeoutMs = 500;
constexpr int64_t kEchoTimeoutMs = 200;
// DTR returns to active only after the last command byte has left the chip.
constexpr int64_t kCommandHoldUs = 100;
}  // namespace

// The sum is taken as unsigned and only its low byte is kept: for {0x03, 0x06, 0x9C} it is 0xA5.
uint8_t packetChecksum(std::span<const uint8_t> bytes) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

InterfacePacket makeCommand(uint8_t code, std::span<const uint8_t> data) {
    InterfacePacket packet;
    // Clamping to 253 keeps L = n + 2 within one length byte (at most 255); any further data is
    // dropped.
    const size_t n = std::min<size_t>(data.size(), 253);
    packet.bytes[0] = static_cast<uint8_t>(n + 2);
    packet.bytes[1] = code;
    std::copy_n(data.begin(), n, packet.bytes.begin() + 2);
    return packet;
}

std::span<const uint8_t> packetWireBytes(InterfacePacket& packet) {
    const size_t length = packet.length();
    // The checksum goes right after the L counted bytes, so the wire form is L + 1 bytes.
    packet.bytes[length] = packetChecksum(std::span(packet.bytes).first(length));
    return std::span(packet.bytes).first(length + 1);
}

int transmitPacket(LinkPort& port, InterfacePacket& packet) {
    port.purge();
    for (uint8_t byte : packetWireBytes(packet)) {
        // Any failure of a byte, a time-out included, is reported as -1, and the rest of the
        // packet is not sent.
        if (port.writeByte(byte, kPacketByteTimeoutMs) != transfer::Ok)
            return transfer::CouldNotStart;
    }
    return transfer::Ok;
}

int writePacket(LinkPort& port, InterfacePacket& packet) {
    return port.writeBytes(packetWireBytes(packet), kPacketByteTimeoutMs) == transfer::Ok
               ? transfer::Ok
               : transfer::CouldNotStart;
}

int sendCommand(LinkPort& port, InterfacePacket packet) {
    // DTR goes inactive before the purge and the bytes, so the whole packet reaches the
    // microcontroller as a command.
    port.setDtr(false);
    const int result = transmitPacket(port, packet);
    Stopwatch hold;
    hold.start();
    hold.holdUntilUs(kCommandHoldUs);
    port.setDtr(true);
    return result;
}

ReportStatus receiveReport(LinkPort& port, InterfacePacket& into, int64_t timeoutMs) {
    const int length = port.readByte(timeoutMs);
    if (length < 0) return ReportStatus::None;
    return receiveReportAfter(port, into, static_cast<uint8_t>(length));
}

ReportStatus receiveReportAfter(LinkPort& port, InterfacePacket& into, uint8_t length) {
    into.bytes[0] = length;
    // A length below 2 leaves no room for a report code: its bytes are read
    // (the stream stays in step) and the report is dropped like a bad one.
    const size_t body = static_cast<size_t>(length);
    // After the length byte come `length` more bytes (code, L - 2 data bytes, checksum), landing
    // in bytes[1..L].
    if (body > 0 &&
        port.readBytes(body, into.bytes.data() + 1, kReportBodyTimeoutMs) != transfer::Ok)
        return ReportStatus::None;
    // The checksum is the last byte read; a zero length reads nothing and always ends as Corrupt.
    const uint8_t received = body > 0 ? into.bytes[body] : 0;
    into.bytes[InterfacePacket::kChecksumSlot] = received;
    const bool valid = body >= 2 && packetChecksum(std::span(into.bytes).first(body)) == received;
    return valid ? ReportStatus::Received : ReportStatus::Corrupt;
}

int setLines(LinkPort& port, uint8_t configuration) {
    const uint8_t data[] = {configuration};
    // For lines::KLine the wire bytes are 03 06 9C A5.
    return sendCommand(port, makeCommand(command::LineConfiguration, data));
}

int writeByteEcho(LinkPort& port, uint8_t byte, int64_t writeTimeoutMs) {
    // The write's own codes are shifted: its time-out becomes -4 and its failure -3, which leaves
    // -2 to mean only a missing echo.
    switch (port.writeByte(byte, writeTimeoutMs)) {
        case transfer::Ok:
            break;
        case transfer::TimedOut:
            return transfer::WriteTimedOut;
        case transfer::Failed:
            return transfer::TimedOut;
        default:
            return transfer::CouldNotStart;
    }
    return port.readByte(kEchoTimeoutMs) < 0 ? transfer::Failed : transfer::Ok;
}

}  // namespace hd
