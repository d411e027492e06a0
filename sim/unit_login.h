#pragma once
// The login a simulated unit accepts: its login number ("loginCode"), and the
// number that its 7-digit immobiliser code gives by the program's own rule
// (data/login_code.h) on a date ("sevenDigitLogin").

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace hd::sim {

struct SevenDigitLogin {
    uint32_t code = 0;
    uint32_t workshopCode = 0;
    uint32_t importer = 0;
    // None: the local date on which the login arrives, as the login screen
    // shows it by default.
    std::optional<std::chrono::year_month_day> date;
};

struct UnitLogin {
    std::optional<uint16_t> number;
    std::optional<SevenDigitLogin> sevenDigit;

    // With neither, every login is refused.
    bool accepts(uint16_t login) const;
};

// "loginCode" and "sevenDigitLogin" of a unit's entry in the profile. Throws
// std::invalid_argument naming the key when a value is of the wrong kind or
// out of range.
UnitLogin unitLoginFromProfile(const nlohmann::json& unit);

}  // namespace hd::sim
