#pragma once
// One measuring value as a control unit reports it: a formula type, its raw
// bytes, and the three texts the formula makes of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace hd {

struct MeasuredValue {
    // The value text never holds more than this many characters (the field the
    // screens and reports size for); the formulas that could exceed it shorten it.
    static constexpr size_t kValueTextCapacity = 259;
    static constexpr size_t kRawCapacity = 255;

    std::string name;       // quantity name
    std::string valueText;  // formatted value
    std::string unit;
    uint8_t type = 0;                         // formula type
    std::array<uint8_t, kRawCapacity> raw{};  // A is raw[0], B raw[1], C raw[2] ...
    uint8_t rawLength = 0;
    uint8_t variableLength = 0;  // 1 for the types whose length the payload gives
    uint8_t state = 0;           // 0/1 convert by formula, 2 bare raw byte, other: leave the texts
};

// Fills name, value text and unit from the state, type and raw bytes. State 2
// shows raw byte 0 alone; a state other than 0, 1 or 2 leaves the texts as they
// were. Never fails: a type without a formula shows "-" three times.
void formatMeasuredValue(MeasuredValue& value);

}  // namespace hd
