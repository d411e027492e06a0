#pragma once
// Generic OBD-II (SAE J1979) over whichever line the car answered on: CAN with
// 11-bit identifiers at 500 kbit/s (ISO 15765-4, ISO-TP underneath), or the
// K-line after the 5-baud wake-up at 0x33 (ISO 9141-2, ISO 14230-4). The
// services above speak only in J1979 messages: a request goes to every unit
// (or on CAN to one), and every unit's answers come back with who sent them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/port/link_port.h"

namespace hd::obd {

enum class ObdProtocol : uint8_t {
    None = 0,
    Can11Bit500k = 1,      // ISO 15765-4, 11-bit identifiers, 500 kbit/s
    Iso9141 = 2,           // ISO 9141-2, key bytes 08 08 or 94 94
    Iso14230FiveBaud = 3,  // ISO 14230-4 after the 5-baud initialisation
};

// "ISO 15765-4 CAN (11 bit, 500 kbit/s)", "ISO 9141-2", "ISO 14230-4 KWP (inicjalizacja 5 bodów)".
std::string_view protocolName(ObdProtocol protocol);

// One complete message of one unit: the J1979 bytes from the mode byte on,
// positive (mode + 0x40 first) or negative (7F, mode, reason). On the K-line
// without the header and the checksum.
struct UnitMessage {
    // CAN: the response identifier (0x7E8-0x7EF). K-line: the unit's source
    // address, the third header byte.
    uint32_t unit = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const UnitMessage&) const = default;
};

// A fault of the transport met while collecting the answers. The message it
// hit is dropped; the other units' messages stand.
enum class TransportFault : uint8_t {
    WrongSequenceNumber,      // a consecutive frame out of order
    MissingConsecutiveFrame,  // N_Cr ran out in the middle of a message
    FlowControlOverflow,      // the unit cannot take the request
    FlowControlTimeout,       // N_Bs ran out waiting for the unit's flow control
    ChecksumError,            // a K-line message whose checksum does not match
    MalformedMessage,         // a header, length or frame type that makes no sense
};
// Polish text of a fault, for messages and the trace of a command.
std::string_view describe(TransportFault fault);

struct TransportProblem {
    uint32_t unit = 0;  // as in UnitMessage; 0 when unknown
    TransportFault fault = TransportFault::MalformedMessage;
    bool operator==(const TransportProblem&) const = default;
};

enum class ExchangeStatus : uint8_t {
    Answered,    // at least one complete message came (negative answers count)
    NoAnswer,    // nothing complete within P2, or 5000 ms after each "response pending"
    SendFailed,  // the request did not get out: the interface refused a write,
                 // or (CAN, a request of several frames) the flow control failed
};

struct Exchange {
    ExchangeStatus status = ExchangeStatus::NoAnswer;
    // In the order they were completed. "Response pending" (7F mode 78)
    // messages are waited through and never appear here.
    std::vector<UnitMessage> messages;
    std::vector<TransportProblem> problems;
};

class ObdLink {
public:
    virtual ~ObdLink() = default;
    virtual ObdProtocol protocol() const = 0;

    // Sends `request` (the mode byte and its parameters) to every unit, or on
    // CAN to the one whose response identifier is `unit` (its physical request
    // identifier is 8 below), and collects every answer until P2 passes with
    // nothing more coming. A unit that answers 7F mode 78 is waited for 5000 ms
    // more, as often as it repeats it.
    virtual Exchange exchange(std::span<const uint8_t> request,
                              std::optional<uint32_t> unit = std::nullopt) = 0;

    // Called between requests. On the K-line it sends a keep-alive request
    // (01 00) when P3max would otherwise run out before the next request; false
    // when the units no longer answer it. On CAN there is nothing to keep, true.
    virtual bool keepAlive() = 0;

    // The most PIDs one mode 01 request may ask for: 6 on CAN, 1 on the K-line.
    virtual size_t pidsPerRequest() const = 0;
};

// One way detection tried, in order, and what came of it.
struct DetectionAttempt {
    ObdProtocol protocol = ObdProtocol::None;  // None for the K-line wake-up that found no unit
    bool answered = false;
    std::string what;  // Polish, e.g. "CAN 11 bit 500 kbit/s: brak odpowiedzi"
};

struct DetectedLink {
    std::unique_ptr<ObdLink> link;  // null when no way answered
    std::vector<DetectionAttempt> attempts;
    // The units that answered 01 00 during detection, in the order they answered.
    std::vector<uint32_t> units;
    // K-line: the two key bytes of the wake-up.
    std::optional<std::array<uint8_t, 2>> keyBytes;
};

// What the interface cannot try, named in the message of a car that answered
// nothing: 29-bit CAN identifiers, the fast initialisation of ISO 14230, SAE J1850.
std::string_view untriedProtocolsText();

// CAN: line set-up 0xFF, DTR inactive, 01 00 to 0x7DF. Null when no unit answered.
std::unique_ptr<ObdLink> openObdCan(LinkPort& port, std::vector<uint32_t>* units = nullptr);
// K-line: line set-up 0x9C, 5-baud wake-up at 0x33, key bytes, 01 00. Null when
// no unit woke up or the key bytes name neither protocol.
std::unique_ptr<ObdLink> openObdKLine(LinkPort& port, std::vector<uint32_t>* units = nullptr,
                                      std::optional<std::array<uint8_t, 2>>* keyBytes = nullptr);
// CAN first, then the K-line.
DetectedLink detectObd(LinkPort& port);

}  // namespace hd::obd
