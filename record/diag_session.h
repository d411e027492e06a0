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
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/measured_value.h"
#include "data/readiness.h"
#include "record/can_frame.h"
#include "record/kwp2000_message.h"
#include "record/obd_results.h"
#include "record/session_codes.h"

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
    // Frames we may send before the unit's acknowledgement is due (the block
    // size of its parameter answer). Sequence numbers count modulo 16 both ways.
    uint8_t unitBlockSize = 0x0F;
    uint8_t transmitSequenceMask = 0x0F;
    uint8_t transmitSequenceCounter = 0;
    uint8_t nextReceiveSequence = 0;
    uint32_t notReadyWaitMs = 0;
    CanFrame lastReceivedFrame;
};

// How a KWP2000 unit is coded, from its identification.
enum class CodingForm : uint8_t { None = 0, Long = 1, Short = 2 };

// One group of the extended identification (options 86, 9C, 87, 91, 97, 90 in
// that order); texts the unit did not send stay empty.
struct ExtendedIdentificationGroup {
    uint8_t present = 0;
    std::array<std::string, 6> texts;
};

// Texts and numbers that identify the connected unit.
struct ControlUnitIdentification {
    std::string partNumber;
    std::string componentText;
    std::string coding;
    std::string workshopCode;
    std::string importer;
    std::array<std::string, 2> extraLines;

    // KWP2000 units.
    std::string versionText;                        // 4 characters
    std::string deviceNumber;                       // decimal
    std::array<uint8_t, 6> identificationBytesA{};  // sent back by login and adaptation saving
    std::array<uint8_t, 4> identificationBytesB{};  // sent back by login and coding
    CodingForm codingForm = CodingForm::None;
    uint32_t codingValue = 0;                  // short coding, 23 bits
    std::string longCoding;                    // two hexadecimal digits per byte
    std::array<std::string, 3> hardwareTexts;  // the second identification record
    std::array<ExtendedIdentificationGroup, 6> extended;

    // KW1281 units; codingValue above holds their numeric coding, extraLines
    // their extended identification texts.
    uint8_t codingKind = 0;          // 0: a numeric coding and workshop code follow
    uint8_t codingBytes = 0;         // width of the coding the unit reported: 0 none, 1 or 2
    uint16_t workshopCodeValue = 0;  // also sent back by login and adaptation saving
};

// What a KWP2000 unit stored with one fault: the environment texts, each with
// a flag telling whether the unit stored it, and up to ten measuring values.
struct FaultDetail {
    enum Item : uint8_t {
        Status,
        Priority,
        Frequency,
        Counter,  // unlearning counter
        Mileage,
        TimeIndication,
        Time,  // time counter, or the time of day
        Date,
        kItemCount
    };
    uint8_t valid = 0;  // the answer carried an environment block
    std::array<uint8_t, kItemCount> present{};
    std::array<std::string, kItemCount> texts;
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

    uint8_t counter() const { return bytes[0]; }
    uint8_t title() const { return bytes[1]; }
    // The n - 3 bytes after the title.
    std::span<const uint8_t> data() const {
        return std::span(bytes).subspan(2, length >= 3 ? length - 3u : 0u);
    }
};

// The new coding that the coding screens hand over with requests 11 and 91.
struct CodingInput {
    std::string longCoding = {};  // hexadecimal digits
    uint32_t value = 0;           // short coding
    uint32_t workshopCode = 0;
    uint16_t importer = 0;
    uint32_t deviceNumber = 0;
};

// What a request needs besides its code, as the screen showed it when it
// asked: the session thread serves the request and its follow-ups with them.
struct RequestInputs {
    uint8_t adaptationChannel = 0;
    uint16_t adaptationNewValue = 0;
    uint16_t loginCode = 0;
    CodingInput coding = {};
    uint32_t outputTestElement = 0;     // the element chosen for the selective test
    std::vector<uint8_t> obdPids = {};  // the generic OBD-II PIDs a live reading shows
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
    // The last KWP2000 answer in slot 0: the K-line response, or the first
    // message of a CAN answer; an answer split over messages fills further slots.
    std::array<KwpMessage, kKwpAnswerSlots> kwpAnswers;

    ControlUnitIdentification identification;

    // The inputs of the request being served: the session thread's own copy
    // of what was handed over with it, which nobody else writes.
    RequestInputs inputs;
    // On the user-interface thread: `code` becomes the request, served from
    // now on with `given`.
    void handOver(uint16_t code, const RequestInputs& given) {
        {
            std::lock_guard lock(handOverLock_);
            handedOver_ = given;
        }
        request = code;
    }
    // On the session thread, before each service: the inputs last handed over.
    void takeInputs() {
        std::lock_guard lock(handOverLock_);
        inputs = handedOver_;
    }

    // The block the user asked for, and the basic-setting state with the block
    // number as sent; the screens change them while a reading loop runs.
    std::atomic<int32_t> blockNumber{1};
    std::array<std::atomic<uint8_t>, 2> blockRequest{};
    std::array<MeasuredValue, 10> blockValues;
    uint8_t blockValueCount = 0;
    uint8_t basicSettingGroup = 0;  // the group whose basic setting was started

    ReadinessResults readinessResults = initialReadinessResults();
    std::string readinessCode;

    uint32_t faultCount = 0;
    std::array<uint32_t, 20> faultCodes{};
    std::array<uint8_t, 20> faultStatus{};
    uint8_t obdCodeFormat = 0;
    std::array<FaultDetail, 20> faultDetails;

    AvailabilityFlags available;

    uint32_t outputTestElement = 0;  // the element the unit reported
    uint8_t outputTestState = 0;
    std::array<MeasuredValue, 4> outputTestValues;
    uint8_t outputTestValueCount = 0;

    uint16_t adaptationValue = 0;
    // The channel a KWP2000 unit's adaptation routine has selected, as its
    // last reading named it; nothing after the routine's start.
    std::optional<uint8_t> adaptationUnitChannel;
    std::array<MeasuredValue, 4> adaptationValues;
    uint8_t adaptationValueCount = 0;

    std::atomic<uint8_t> singleReadingChannel{0};  // changed while the reading repeats
    std::string singleReadingValue;

    // Slow codes (interface-only runs).
    uint32_t slowShortTime = 5000;  // ms the line is shorted for a reading
    uint8_t slowLineConfig = 0xBE;  // 0x9C with the K and L lines joined
    uint8_t slowDigitCount = 0;
    std::array<uint8_t, 4> slowDigits{};

    ObdResults obd;

    std::atomic<uint8_t> sessionMode{SessionModeNone};
    uint32_t kLineBaud = 0;  // 0: the interface measures the unit's rate

    InterfacePacket lastInterfaceReply;
    Kw1281ReceivedBlock kw1281Block;
    int32_t canSendDelay = 50;

private:
    std::mutex handOverLock_;
    RequestInputs handedOver_;
};

// The companions of the record, beside it rather than in it.
struct SessionCompanions {
    std::atomic<ProtocolKind> protocolKind{ProtocolKind::NoAnswer};
    std::atomic<uint8_t> awaitingEvent{0};
    std::atomic<uint8_t> sessionThreadDone{1};
};

}  // namespace hd
