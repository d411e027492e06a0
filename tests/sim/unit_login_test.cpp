// The login a simulated unit accepts: its login number and the number its
// 7-digit code gives on the profile's date or today; profiles that cannot be
// read.

#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "data/login_code.h"
#include "sim/unit_login.h"

namespace hd::sim {
namespace {

using nlohmann::json;
using namespace std::chrono;

// The number derived from the code, workshop code, importer and date is cut to 16 bits before
// comparing, as accepts takes uint16_t. The number for the next day, and the derived number plus
// one, are both rejected, so accepts matches exact values only. An empty profile accepts nothing,
// not even 0.
TEST(UnitLogin, AcceptsItsNumberAndTheNumberOfItsCodeOnTheProfilesDate) {
    const UnitLogin login = unitLoginFromProfile(json::parse(R"({
        "loginCode": 12233,
        "sevenDigitLogin": {"code": 1234567, "workshopCode": 2318, "importer": 444,
                            "date": "2025-06-17"}})"));
    const auto derived =
        static_cast<uint16_t>(sevenDigitLoginNumber(1234567, 2318, 444, 2025y / June / 17));
    EXPECT_TRUE(login.accepts(12233));
    EXPECT_TRUE(login.accepts(derived));
    EXPECT_FALSE(login.accepts(static_cast<uint16_t>(derived + 1)));
    EXPECT_FALSE(login.accepts(
        static_cast<uint16_t>(sevenDigitLoginNumber(1234567, 2318, 444, 2025y / June / 18))))
        << "another day's number";
    EXPECT_FALSE(unitLoginFromProfile(json::object()).accepts(0)) << "no login at all";
}

// today is built from localtime_r, so the expected number depends on the local time zone, like the
// unit's own date. number stays empty when the profile has no loginCode, so only the derived
// number can pass.
TEST(UnitLogin, WithoutDateTheCodeCountsOnTheLocalDateOfTheLogin) {
    const UnitLogin login = unitLoginFromProfile(json::parse(
        R"({"sevenDigitLogin": {"code": 4000000, "workshopCode": 99999, "importer": 1}})"));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const year_month_day today = year(local.tm_year + 1900) /
                                 month(static_cast<unsigned>(local.tm_mon + 1)) /
                                 day(static_cast<unsigned>(local.tm_mday));
    EXPECT_TRUE(
        login.accepts(static_cast<uint16_t>(sevenDigitLoginNumber(4000000, 99999, 1, today))));
    EXPECT_FALSE(login.number);
}

// Each profile breaks one rule. The rules are: a loginCode above 16 bits, sevenDigitLogin not
// being an object, a code of 0 or of 5000001, a workshop code of 100000, a missing workshopCode,
// an importer of 1000, and a date that is impossible, has trailing characters or is a number.
TEST(UnitLogin, ProfileValuesOutOfRangeOrOfTheWrongKindAreRefused) {
    const char* const profiles[] = {
        R"({"loginCode": 65536})",
        R"({"sevenDigitLogin": 1234567})",
        R"({"sevenDigitLogin": {"code": 0, "workshopCode": 2318, "importer": 444}})",
        R"({"sevenDigitLogin": {"code": 5000001, "workshopCode": 2318, "importer": 444}})",
        R"({"sevenDigitLogin": {"code": 1234567, "workshopCode": 100000, "importer": 444}})",
        R"({"sevenDigitLogin": {"code": 1234567, "importer": 444}})",
        R"({"sevenDigitLogin": {"code": 1234567, "workshopCode": 2318, "importer": 1000}})",
        R"({"sevenDigitLogin": {"code": 1, "workshopCode": 1, "importer": 1, "date": "2025-02-31"}})",
        R"({"sevenDigitLogin": {"code": 1, "workshopCode": 1, "importer": 1, "date": "2025-06-17x"}})",
        R"({"sevenDigitLogin": {"code": 1, "workshopCode": 1, "importer": 1, "date": 20250617}})",
    };
    // EXPECT_THROW accepts only std::invalid_argument, so a parse error of another type also fails
    // the case.
    for (const char* profile : profiles)
        EXPECT_THROW(unitLoginFromProfile(json::parse(profile)), std::invalid_argument) << profile;
}

}  // namespace
}  // namespace hd::sim
