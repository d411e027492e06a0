#pragma once
// One measuring value as a control unit reports it: a formula type, its raw
// bytes, and the three texts the formula makes of them.

#include <array>
#include <cstdint>
#include <string>

namespace hd {

struct MeasuredValue {
    std::string name;       // quantity name
    std::string valueText;  // formatted value
    std::string unit;
    uint8_t type = 0;                // formula type
    std::array<uint8_t, 255> raw{};  // A is raw[0], B raw[1], C raw[2] ...
    uint8_t rawLength = 0;
    uint8_t variableLength = 0;  // 1 for the types whose length the payload gives
    uint8_t state = 0;  // 0/1 convert by formula, 2 bare raw byte, other: leave the texts
};

}  // namespace hd
