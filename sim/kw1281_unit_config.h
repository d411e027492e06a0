#pragma once
// What a simulated KW1281 control unit knows and does, as read from the
// vehicle profile (sim/PROFILE.md, key "kw1281Units").

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/port/clock.h"
#include "sim/unit_login.h"

namespace hd::sim {

// A value that moves between two bounds as a triangle wave over its period of
// protocol time, so that charts show something alive; constant without a period.
struct MovingValue {
    uint16_t min = 0;
    uint16_t max = 0;
    double periodSeconds = 0;

    uint16_t at(ProtocolDuration time) const;
};

// One measuring value: formula type, its constant byte a and its changing byte b.
struct SimMeasuredValue {
    uint8_t type = 0;
    uint8_t a = 0;
    MovingValue b;
};

struct Kw1281Group {
    uint8_t number = 0;
    std::vector<SimMeasuredValue> values;  // at most 4
};

struct Kw1281AdaptationChannel {
    uint8_t channel = 0;
    uint16_t value = 0;
    uint16_t min = 0;  // test and save accept values within these bounds only
    uint16_t max = 0xFFFF;
    std::vector<SimMeasuredValue> values;  // shown with the channel, at most 4
};

struct Kw1281SingleReading {
    uint8_t channel = 0;
    MovingValue value;
};

struct StoredFault {
    uint16_t code = 0;  // five-digit fault number
    uint8_t status = 0;
    bool present = false;  // still there: stored again right after a clear
};

// Misbehaviour on purpose, for the tester's error paths.
struct Kw1281Injection {
    std::optional<unsigned> wrongComplementAt;  // this complement (from 0) goes out wrong first
    std::optional<unsigned> silentAfterBlocks;  // the unit falls silent after sending this many
    bool noSync = false;                        // the unit never answers its address
    uint8_t syncByte = 0x55;
    std::optional<unsigned> garbageBeforeBlock;  // these bytes precede that block (from 0)
    std::vector<uint8_t> garbage;
};

// What the unit answers to the output-test step after its last element.
enum class OutputTestsEnd {
    EndCommunication,  // 06: the tests and the communication end
    Acknowledge,       // 09: the tests are over, the unit stays connected
    Refusal,           // 0A
};

struct Kw1281UnitConfig {
    uint8_t address = 0;
    std::array<uint8_t, 2> keyBytes{0x01, 0x8A};
    // From the end of the address to the sync byte; real units take 80 to 210 ms.
    ProtocolDuration syncDelay = std::chrono::milliseconds(120);

    std::string partNumber;  // 12 characters
    std::string component;
    std::array<std::string, 2> extendedIdentification;  // both empty: none
    std::optional<uint16_t> coding;                     // none: the coding block is a lone 00
    uint8_t codingBytes = 1;                            // width of the coding on the wire
    std::vector<uint16_t> acceptedCodings;              // empty: any coding is accepted
    uint16_t workshopCode = 0;
    UnitLogin login;

    std::vector<StoredFault> faultCodes;
    std::vector<Kw1281Group> groups;  // measuring blocks; basic settings show the same groups
    std::vector<uint8_t> group0;      // the ten bytes of group 0; empty: refused
    bool headerBlocks = false;        // groups answer with a header, then short blocks
    std::vector<uint16_t> outputTests;
    OutputTestsEnd outputTestsEnd = OutputTestsEnd::EndCommunication;
    std::vector<Kw1281AdaptationChannel> adaptation;
    std::vector<Kw1281SingleReading> singleReadings;

    Kw1281Injection inject;
};

}  // namespace hd::sim
