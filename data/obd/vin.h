#pragma once
// The vehicle identification number explained: the maker from the world
// manufacturer identifier (characters 1-3), the model year (10), the plant
// (11) and the check digit (9) that North American VINs carry. A VIN that is
// not 17 characters of 0-9 and A-Z without I, O and Q is invalid and nothing
// is read from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hd::obd {

enum class CheckDigitState : uint8_t {
    NotUsed,  // outside North America the ninth character is the maker's own
    Correct,
    Wrong,
};

struct VinExplained {
    std::string vin;
    bool valid = false;
    std::vector<std::string> problems;  // Polish, one per fault; empty when valid
    std::string worldManufacturer;      // the first three characters
    std::string maker;                  // empty when the table does not know the WMI
    // One year where the seventh character settles the 30-year cycle (North
    // America), else both years the character stands for; empty when the tenth
    // character is no year code.
    std::vector<int> modelYears;
    char plant = 0;
    CheckDigitState checkDigit = CheckDigitState::NotUsed;
    char expectedCheckDigit = 0;  // set when the check digit is used
    bool operator==(const VinExplained&) const = default;
};

VinExplained explainVin(std::string_view vin);

// The check digit J1979/FMVSS 565 compute over characters 1-8 and 10-17;
// nothing when a character has no transliteration.
std::optional<char> vinCheckDigit(std::string_view vin);

}  // namespace hd::obd
