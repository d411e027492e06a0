#pragma once
// The demo vehicle's profile for tests that check what the link stores
// against what the simulated units were given.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "data/measured_value.h"

namespace hd::test {

inline std::string demoProfileText() {
    std::ifstream in(DEMO_PROFILE_PATH);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unit at `address` in one of the profile's unit lists.
inline const nlohmann::json& profileUnit(const nlohmann::json& profile, const char* list,
                                         const std::string& address) {
    for (const nlohmann::json& unit : profile.at(list))
        if (unit.at("address") == address) return unit;
    throw std::invalid_argument(address);
}

// The demo vehicle (or `base`, a changed one) with the unit at `address`, of
// whichever list, changed.
inline std::string demoProfileWith(const std::string& address, const nlohmann::json& changes,
                                   const std::string& base = demoProfileText()) {
    nlohmann::json profile = nlohmann::json::parse(base);
    for (const char* list : {"kw1281Units", "kwp2000Units"})
        for (nlohmann::json& unit : profile.at(list))
            if (unit.at("address") == address) {
                unit.update(changes);
                return profile.dump();
            }
    throw std::invalid_argument(address);
}

inline uint8_t unitAddress(const nlohmann::json& unit) {
    return static_cast<uint8_t>(std::stoul(unit.at("address").get<std::string>(), nullptr, 16));
}

// A text as a unit sends it in a field of fixed width: cut or filled with blanks.
inline std::string inField(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// A decoded record against its profile value: the type, and a and b (within
// the bounds of a changing b), or the raw bytes of a text value.
inline void expectProfileValue(const MeasuredValue& record, const nlohmann::json& value) {
    EXPECT_EQ(record.type, value.at("type"));
    if (value.contains("text")) {
        const std::string text = value.at("text");
        EXPECT_EQ(std::string(record.raw.begin(), record.raw.begin() + record.rawLength), text);
        return;
    }
    EXPECT_EQ(record.raw[0], value.at("a"));
    const nlohmann::json& b = value.at("b");
    EXPECT_GE(record.raw[1], b.is_object() ? b.at("min") : b);
    EXPECT_LE(record.raw[1], b.is_object() ? b.at("max") : b);
}

}  // namespace hd::test
