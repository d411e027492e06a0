#pragma once
// One value of a vehicle profile with the path of keys that leads to it, so
// that a complaint names the place: "kwp2000Units.faultCodes[0].status: ...".
// The profile readers of the units share it.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/kwp2000/kwp2000_answers.h"
#include "sim/kw1281_unit_config.h"

namespace hd::sim {

class ProfileEntry {
public:
    ProfileEntry(const nlohmann::json& value, std::string path)
        : value_(value), path_(std::move(path)) {}

    bool has(const char* key) const { return value_.is_object() && value_.contains(key); }
    ProfileEntry operator[](const char* key) const {
        if (!has(key)) fail("needs the key " + std::string(key));
        return {value_.at(key), path_ + "." + key};
    }
    // The list under the key, empty when the key is missing.
    std::vector<ProfileEntry> list(const char* key) const {
        return has(key) ? (*this)[key].items() : std::vector<ProfileEntry>{};
    }
    // The items of this list.
    std::vector<ProfileEntry> items() const {
        if (!value_.is_array()) fail("must be a list");
        std::vector<ProfileEntry> items;
        for (size_t i = 0; i < value_.size(); ++i)
            items.emplace_back(value_[i], path_ + "[" + std::to_string(i) + "]");
        return items;
    }
    uint32_t number(uint32_t max) const {
        if (!value_.is_number_unsigned() || value_.get<uint64_t>() > max)
            fail("must be a whole number from 0 to " + std::to_string(max));
        return value_.get<uint32_t>();
    }
    uint32_t number(const char* key, uint32_t max, uint32_t otherwise) const {
        return has(key) ? (*this)[key].number(max) : otherwise;
    }
    bool flag() const {
        if (!value_.is_boolean()) fail("must be true or false");
        return value_.get<bool>();
    }
    bool flag(const char* key, bool otherwise) const {
        return has(key) ? (*this)[key].flag() : otherwise;
    }
    std::string text() const {
        if (!value_.is_string()) fail("must be a text");
        return value_.get<std::string>();
    }
    std::string text(const char* key) const { return has(key) ? (*this)[key].text() : ""; }
    // Hexadecimal bytes separated by blanks: "01 8A".
    std::vector<uint8_t> hexBytes() const {
        std::string digits = text();
        std::erase(digits, ' ');
        const auto bytes = kwp2000::parseHexBytes(digits);
        if (!bytes) fail("must be hexadecimal bytes such as \"01 8A\"");
        return *bytes;
    }
    // One byte in hexadecimal: "7F".
    uint8_t hexByte() const {
        const auto bytes = hexBytes();
        if (bytes.size() != 1) fail("must be one hexadecimal byte such as \"0C\"");
        return bytes[0];
    }
    // A number up to `max`, fixed, or {"min", "max", "period"} moving between
    // the bounds over `period` seconds.
    MovingValue moving(uint16_t max) const {
        if (!value_.is_object()) {
            const auto fixed = static_cast<uint16_t>(number(max));
            return {fixed, fixed, 0};
        }
        MovingValue moving{static_cast<uint16_t>((*this)["min"].number(max)),
                           static_cast<uint16_t>((*this)["max"].number(max)), 0};
        if (has("period")) {
            const ProfileEntry period = (*this)["period"];
            if (!period.value_.is_number() || period.value_.get<double>() <= 0)
                period.fail("must be a number of seconds above 0");
            moving.periodSeconds = period.value_.get<double>();
        }
        return moving;
    }
    const nlohmann::json& value() const { return value_; }
    const std::string& path() const { return path_; }
    [[noreturn]] void fail(const std::string& why) const {
        throw std::invalid_argument(path_ + ": " + why);
    }

private:
    const nlohmann::json& value_;
    std::string path_;
};

}  // namespace hd::sim
