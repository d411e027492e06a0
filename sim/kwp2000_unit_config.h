#pragma once
// What a simulated KWP2000 control unit knows and how it misbehaves, as read
// from the vehicle profile (sim/PROFILE.md, key "kwp2000Units").

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/kw1281_unit_config.h"

namespace hd::sim {

// One measuring value of a KWP2000 answer: a formula type and its bytes, a
// constant a and a changing b, or the raw bytes as they stand (text types).
struct KwpSimValue {
    uint8_t type = 0;
    uint8_t a = 0;
    MovingValue b;
    std::vector<uint8_t> raw;  // when not empty: the bytes after the type
};

struct KwpSimGroup {
    uint8_t number = 0;
    std::vector<KwpSimValue> values;  // at most 4
};

// When a fault was stored: date and time of day, year counted from 2000.
struct KwpSimTimestamp {
    uint8_t year = 0;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

// A stored fault and what the unit keeps with it. 0xFF (or nothing) marks an
// environment item the unit did not store.
struct KwpSimFault {
    uint16_t code = 0;
    uint8_t status = 0;
    bool present = false;      // still there: stored again right after a clear
    bool environment = false;  // the detail answer carries an environment block
    uint8_t priority = 0xFF;
    uint8_t frequency = 0xFF;
    uint8_t unlearningCounter = 0xFF;
    std::optional<uint32_t> mileage;          // km, 24 bits
    std::optional<KwpSimTimestamp> storedAt;  // time indication 0
    std::optional<uint32_t> operatingTime;    // time indication 1, 31 bits
    std::vector<KwpSimValue> values;          // at most 10
};

struct KwpSimOutputTest {
    uint16_t element = 0;
    std::vector<KwpSimValue> values;  // reported while the element runs, at most 4
};

struct KwpSimAdaptationChannel {
    uint8_t channel = 0;
    uint16_t value = 0;
    uint16_t min = 0;  // test and save accept values within these bounds only
    uint16_t max = 0xFFFF;
    bool listForm = true;             // values each with its own length byte, else one block
    std::vector<KwpSimValue> values;  // at most 4
};

// Misbehaviour on purpose, for requests that start with `request` (every
// request when empty), at most `times` times (always without).
struct KwpSimInjection {
    enum class Kind {
        BadChecksum,         // K-line: the answer's checksum is wrong
        NoAnswer,            // the unit stays silent
        Refused,             // the unit refuses (7F, service, conditions not correct)
        Pending,             // `count` response-pending answers come first
        NotReady,            // TP2.0: `count` not-ready acknowledgements first
        BreakInAnswer,       // TP2.0: the unit breaks off after the first frame
        DisconnectInAnswer,  // TP2.0: the unit disconnects after the first frame
        ForeignFrames,       // TP2.0: frames of other units run between its own
        StopAcknowledging,   // TP2.0: the unit neither acknowledges nor answers
        SplitAnswer,         // TP2.0: the answer goes out as `count` messages, each
                             // with the answer's first two bytes
    };
    Kind kind = Kind::NoAnswer;
    std::vector<uint8_t> request;
    unsigned count = 1;
    std::optional<unsigned> times;
};

struct Kwp2000UnitConfig {
    uint8_t address = 0;
    bool onCan = false;  // reached over TP2.0, else on the K-line

    // K-line: key bytes of a KWP2000 unit (key word 0x8FEF).
    std::array<uint8_t, 2> keyBytes{0xEF, 0x8F};
    // CAN: the identifier the unit listens on (the tester's transmit
    // identifier), its block size and its T1 (the wait after "not ready").
    uint16_t canIdentifier = 0x740;
    uint8_t blockSize = 0x0F;
    uint8_t notReadyTime = 0x8A;

    std::string partNumber;     // 12 characters
    std::string version;        // 4 characters
    std::string component;      // 20 characters
    uint8_t codingKind = 0x03;  // 0 none, 0x10 or 0x30..0x3F long, other short
    uint32_t coding = 0;        // short coding, 23 bits
    std::vector<uint8_t> longCoding;
    uint32_t workshopCode = 0;  // 17 bits
    uint16_t importer = 0;      // 10 bits
    uint32_t deviceNumber = 0;  // 21 bits
    // The answer bytes after 5A and the option, by option (86, 9C, 87, 91, 97, 90).
    std::map<uint8_t, std::vector<uint8_t>> extendedIdentification;
    std::vector<uint8_t> functions;  // the function list: 1 basic settings, 2 tests ...
    UnitLogin login;

    std::vector<KwpSimFault> faults;
    std::vector<KwpSimGroup> groups;         // measuring blocks
    std::vector<KwpSimGroup> basicSettings;  // groups that have a basic setting
    std::vector<KwpSimOutputTest> outputTests;
    std::vector<KwpSimAdaptationChannel> adaptation;

    std::vector<KwpSimInjection> inject;
};

}  // namespace hd::sim
