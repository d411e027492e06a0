#pragma once
// The interface's own protocol on the serial line. While DTR is inactive the
// microcontroller takes bytes as command packets; while DTR is active it relays
// them to the K-line and sends back every K-line byte, the echo of our own
// bytes included. Packets both ways are: length L (bytes before the checksum,
// this one included), code, L - 2 data bytes, checksum (low 8 bits of the sum).

#include <cstdint>
#include <optional>
#include <span>

#include "link/port/link_port.h"
#include "record/diag_session.h"

namespace hd {

namespace command {
constexpr uint8_t FiveBaudAddress = 0x04;  // K-line address with parity
constexpr uint8_t LineConfiguration = 0x06;
constexpr uint8_t SlowCodesRead = 0x0B;  // short time in ms, high byte first
constexpr uint8_t SlowCodesClear = 0x0C;
constexpr uint8_t SlowCodesEnd = 0x0D;
constexpr uint8_t CanFrame = 0x0E;  // identifier high, low, count, data
}  // namespace command

namespace report {
constexpr uint8_t CanFrame = 0xF1;
constexpr uint8_t SlowCodes = 0xF5;  // sub-code, then two bytes
}  // namespace report

// Sub-codes of the slow-code report 0xF5.
namespace slow_report {
constexpr uint8_t Sending = 1;        // the start signal goes to the unit (clearing: in progress)
constexpr uint8_t Waiting = 2;        // waiting for the unit's answer
constexpr uint8_t ReadingNumber = 3;  // the number of a code or tested element follows
constexpr uint8_t Digit = 4;          // position, digit
constexpr uint8_t BadSignal = 5;
constexpr uint8_t Ended = 6;  // codes cleared, or no answer
constexpr uint8_t CodeEnd = 7;
}  // namespace slow_report

// Line configurations of command 0x06.
namespace lines {
constexpr uint8_t KLine = 0x9C;  // also slow codes with the K and L lines joined
constexpr uint8_t SlowCodes = 0xBE;
constexpr uint8_t Can = 0xFF;
}  // namespace lines

// Low 8 bits of the sum of the bytes.
uint8_t packetChecksum(std::span<const uint8_t> bytes);

// A command packet built from its template: length and code filled in, the data
// copied after them (at most 255 bytes in all before the checksum).
InterfacePacket makeCommand(uint8_t code, std::span<const uint8_t> data = {});

// The bytes of a packet as they go on the wire, checksum last.
std::span<const uint8_t> packetWireBytes(InterfacePacket& packet);

// Sends a packet without the DTR strobe (CAN sessions keep DTR inactive):
// purges the port, fills the checksum and writes the L + 1 bytes one by one,
// 500 ms each. 0, or -1 on the first byte that fails.
int transmitPacket(LinkPort& port, InterfacePacket& packet);
// A packet in one write, without the purge, for a packet sent while reports
// that are still to be read may be waiting: every frame of an ISO-TP message
// goes out this way, at the pace of the bus rather than of single bytes.
int writePacket(LinkPort& port, InterfacePacket& packet);

// The K-line form: DTR inactive, transmitPacket, hold 100 µs, DTR active.
int sendCommand(LinkPort& port, InterfacePacket packet);

enum class ReportStatus {
    Received,  // a report with a matching checksum
    Corrupt,   // bytes came but the checksum or the length is wrong: dropped
    None,      // nothing came in time
};

// Reads one report: the length byte within the time-out, the rest within 500 ms,
// into `into`. Only a Received report may be acted on.
ReportStatus receiveReport(LinkPort& port, InterfacePacket& into, int64_t timeoutMs);
// The rest of a report whose length byte has come, as receiveReport reads it.
ReportStatus receiveReportAfter(LinkPort& port, InterfacePacket& into, uint8_t length);

// sendCommand of the line configuration command.
int setLines(LinkPort& port, uint8_t configuration);

// One transparent K-line byte with its echo: 0; -4 the write did not finish in
// time, -3 it failed, -1 it could not start; -2 the echo did not come within
// 200 ms. The echo's value is not compared.
int writeByteEcho(LinkPort& port, uint8_t byte, int64_t writeTimeoutMs);

}  // namespace hd
