#pragma once
// The one record that the screens and the session thread share. A screen stores
// the parameters of an operation, sets awaitingEvent and writes a request code;
// the session thread serves it, fills the result area and posts an event.
//
// The fields that both threads touch at any moment (request, event, linkActive,
// the companions and the availability flags) are atomics. Result areas are
// plain: the session thread finishes writing one before it posts the event that
// announces it, and the posting is a release/acquire hand-off, so the user
// interface reads them only after that event.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "data/measured_value.h"
#include "link/can_frame.h"
#include "session/session_codes.h"

namespace hd {

// A report packet from the interface, or a command packet to it: length L
// (bytes before the checksum, this byte included), code, L - 2 data bytes; the
// received checksum is kept in the last slot.
struct InterfacePacket {
    static constexpr size_t kChecksumSlot = 257;
    std::array<uint8_t, 258> bytes{};

    uint8_t length() const { return bytes[0]; }
    uint8_t code() const { return bytes[1]; }
    uint8_t data(size_t i) const { return bytes[2 + i]; }
};

// Transport-channel state of a CAN (TP2.0) session.
struct TpChannel {
    uint32_t receiveIdentifier = 0x300;
    uint32_t transmitIdentifier = 0;
    uint8_t receiveSequenceMask = 0;
    uint8_t transmitSequenceMask = 0x0F;
    uint8_t transmitSequenceCounter = 0;
    uint8_t nextReceiveSequence = 0;
    uint32_t notReadyWaitMs = 0;
    uint32_t channelTestLeadMs = 50;
    CanFrame lastReceivedFrame;
};

// Texts and numbers that identify the connected unit.
struct ControlUnitIdentification {
    std::string partNumber;
    std::string componentText;
    std::string coding;
    std::string workshopCode;
    std::string importer;
    std::array<std::string, 2> extraLines;
};

struct FaultDetail {
    uint8_t status = 0;
    uint8_t priority = 0;
    uint8_t frequency = 0;
    uint8_t counter = 0;
    uint32_t mileage = 0;
    uint8_t timeIndication = 0;
    std::string dateTime;
    std::array<MeasuredValue, 10> values;
    uint8_t valueCount = 0;
};

// Which functions the connected unit offers; 1 enables the menu button.
struct AvailabilityFlags {
    std::atomic<uint8_t> hasBasicSetting{0};
    std::atomic<uint8_t> hasOutputTests{0};
    std::atomic<uint8_t> hasSelectiveOutputTests{0};
    std::atomic<uint8_t> hasAdaptation{0};
    std::atomic<uint8_t> hasCoding{0};
    std::atomic<uint8_t> hasLogin{0};
    std::atomic<uint8_t> hasReadiness{0};
    std::atomic<uint8_t> hasFaultCodes{0};
    std::atomic<uint8_t> hasExtendedIdentification{0};
    std::atomic<uint8_t> hasSingleReading{0};
    std::atomic<uint8_t> hasMeasuringBlocks{0};
    std::atomic<uint8_t> hasLongAdaptation{0};
    std::atomic<uint8_t> hasIdentification{0};
};

// A KW1281 block as received: its length byte, then counter, title and data.
struct Kw1281ReceivedBlock {
    uint8_t length = 0;
    std::array<uint8_t, 256> bytes{};  // counter, title, data
    uint8_t endByte = 0;
};

struct DiagSession {
    std::atomic<uint16_t> request{Kw1281Idle};
    std::atomic<uint16_t> event{EvAcknowledged};
    std::atomic<uint8_t> linkActive{0};

    // Connection set-up.
    uint16_t keyword = 0;  // second key byte high, first key byte low
    uint8_t connectResult = 0;
    uint8_t controlUnitAddress = 0;
    uint8_t kLineKind = 1;  // 1 try the K-line, 0 try CAN
    uint8_t kwpTargetAddress = 0;
    uint8_t kwpSourceAddress = 0xF1;
    static constexpr uint16_t kKw1281KeyWordMask = 0x7F7F;
    static constexpr uint16_t kKwp2000KeyWordMask = 0x7F29;

    TpChannel canChannel;

    ControlUnitIdentification identification;

    uint16_t loginCode = 0;
    std::string codingInput;

    std::array<uint8_t, 2> blockRequest{};  // basic-setting state, block number as sent
    std::array<MeasuredValue, 10> blockValues;
    uint8_t blockValueCount = 0;

    uint32_t faultCount = 0;
    std::array<uint32_t, 20> faultCodes{};
    std::array<uint8_t, 20> faultStatus{};
    uint8_t obdCodeFormat = 0;
    std::array<FaultDetail, 20> faultDetails;

    AvailabilityFlags available;

    uint32_t outputTestElement = 0;
    uint8_t outputTestState = 0;
    std::array<MeasuredValue, 4> outputTestValues;
    uint8_t outputTestValueCount = 0;

    uint8_t adaptationChannel = 0;
    uint16_t adaptationValue = 0;
    uint16_t adaptationNewValue = 0;
    std::array<MeasuredValue, 4> adaptationValues;
    uint8_t adaptationValueCount = 0;

    uint8_t singleReadingChannel = 0;
    std::string singleReadingValue;

    // Slow codes (interface-only runs).
    uint32_t slowShortTime = 5000;  // ms the line is shorted for a reading
    uint8_t slowLineConfig = 0xBE;  // 0x9C with the K and L lines joined
    uint8_t slowDigitCount = 0;
    std::array<uint8_t, 4> slowDigits{};

    std::atomic<uint8_t> sessionMode{SessionModeNone};
    uint32_t kLineBaud = 0;  // 0: the interface measures the unit's rate

    InterfacePacket lastInterfaceReply;
    Kw1281ReceivedBlock kw1281Block;
    int32_t canSendDelay = 50;
};

// The companions of the record, beside it rather than in it.
struct SessionCompanions {
    std::atomic<ProtocolKind> protocolKind{ProtocolKind::NoAnswer};
    std::atomic<uint8_t> awaitingEvent{0};
    std::atomic<uint8_t> sessionThreadDone{1};
};

}  // namespace hd
