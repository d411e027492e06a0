/*
 * Reads a simulated unit's login settings from its profile entry and decides whether a login
 * number is accepted. unitLoginFromProfile checks each value's kind and range and throws
 * std::invalid_argument with the key in the message, so the profile loader can name it. accepts
 * compares against the fixed number first, then against the number computed from the 7-digit code,
 * workshop code and importer on a date.
 */
#include "sim/unit_login.h"

#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "data/login_code.h"

namespace hd::sim {
namespace {

using nlohmann::json;
using namespace std::chrono;

// tm_year counts from 1900 and tm_mon from 0, so both are shifted to give a chrono date. Because
// it is passed to value_or, it runs on every call to accepts, even when a date is set.
year_month_day localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return year(local.tm_year + 1900) / month(static_cast<unsigned>(local.tm_mon + 1)) /
           day(static_cast<unsigned>(local.tm_mday));
}

// The range check is made on the 64-bit value before narrowing, so 5000001 is rejected rather than
// wrapped. Negative numbers, fractions and strings fail is_number_unsigned. A missing key gives
// "sevenDigitLogin.KEY: missing", which the profile loader reports as a missing key.
uint32_t number(const json& object, const char* key, uint32_t lowest, uint32_t highest) {
    const std::string what = std::string("sevenDigitLogin.") + key;
    if (!object.contains(key)) throw std::invalid_argument(what + ": missing");
    const json& value = object.at(key);
    if (!value.is_number_unsigned() || value.get<uint64_t>() < lowest ||
        value.get<uint64_t>() > highest)
        throw std::invalid_argument(what + ": must be a whole number from " +
                                    std::to_string(lowest) + " to " + std::to_string(highest));
    return value.get<uint32_t>();
}

// "YYYY-MM-DD".
year_month_day dateOf(const json& value) {
    // A value that is not a string becomes empty text, which sscanf cannot match, so it ends in
    // the same error as a malformed date.
    const std::string text = value.is_string() ? value.get<std::string>() : "";
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    char rest = 0;
    // The trailing %c makes any text after the day a fourth match, so "2025-06-17x" gives 4 and is
    // refused. Single-digit months and days such as "2025-6-7" are accepted. ok() then rejects
    // impossible dates such as "2025-02-30".
    const year_month_day date = std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &rest) == 3
                                    ? year(y) / month(m) / day(d)
                                    : year_month_day();
    if (!date.ok())
        throw std::invalid_argument("sevenDigitLogin.date: must be a date such as \"2025-06-17\"");
    return date;
}

}  // namespace

// An exact match on the fixed number wins before any 7-digit computation.
bool UnitLogin::accepts(uint16_t login) const {
    if (number == login) return true;
    if (!sevenDigit) return false;
    const SevenDigitLogin& s = *sevenDigit;
    // With no date in the profile, the number is computed for the local date on the day of the
    // call.
    return sevenDigitLoginNumber(s.code, s.workshopCode, s.importer,
                                 s.date.value_or(localToday())) == login;
}

// Keys that are absent leave their optionals empty, so a unit with neither key refuses every
// login.
UnitLogin unitLoginFromProfile(const json& unit) {
    UnitLogin login;
    if (unit.contains("loginCode")) {
        const json& value = unit.at("loginCode");
        // The value is checked as 64-bit before narrowing to 16 bits, so 65536 is refused instead
        // of wrapping to 0.
        if (!value.is_number_unsigned() || value.get<uint64_t>() > 0xFFFF)
            throw std::invalid_argument("loginCode: must be a whole number from 0 to 65535");
        login.number = value.get<uint16_t>();
    }
    if (unit.contains("sevenDigitLogin")) {
        const json& entry = unit.at("sevenDigitLogin");
        if (!entry.is_object()) throw std::invalid_argument("sevenDigitLogin: must be an object");
        // Elements of a braced list are evaluated left to right, so when several values are bad,
        // the error names "code" before "workshopCode" and "importer".
        login.sevenDigit = SevenDigitLogin{number(entry, "code", 1, 5000000),
                                           number(entry, "workshopCode", 1, 99999),
                                           number(entry, "importer", 1, 999), std::nullopt};
        if (entry.contains("date")) login.sevenDigit->date = dateOf(entry.at("date"));
    }
    return login;
}

}  // namespace hd::sim
