#pragma once

#include <array>
#include <cstdint>

namespace hd {

// One CAN frame as the interface moves it.
struct CanFrame {
    uint32_t identifier = 0;  // 11-bit
    uint8_t count = 0;        // 0..8
    std::array<uint8_t, 8> data{};

    bool operator==(const CanFrame&) const = default;
};

}  // namespace hd
