/*
 * Parses KWP2000 unit entries from vehicle profiles through parseVehicleProfile and checks where
 * each unit is placed and how bad values are reported. The first test checks that a unit with no
 * "line" key is found through kLineUnit, while a unit with "line": "can" is not found there and
 * adds one entry to canNodes. The second test feeds a set of broken profiles and requires each one
 * to fail with an error text that contains the dotted path of the bad key, including array
 * indices.
 */
#include <gtest/gtest.h>

#include "sim/vehicle.h"

namespace hd::sim {
namespace {

// Builds a profile with one unit at address 46 on the CAN line and splices keys in just after
// "line": "can", so keys must start with a comma. An empty string gives a valid single-unit
// profile.
std::string withUnit(const std::string& keys) {
    return R"({"kwp2000Units": [{"address": "46", "line": "can")" + keys + "}]}";
}

TEST(Kwp2000Profile, UnitsGoOnTheirLine) {
    const auto result = parseVehicleProfile(
        R"({"kwp2000Units": [{"address": "02"}, {"address": "46", "line": "can"}]})");
    ASSERT_TRUE(result.vehicle) << result.error;
    EXPECT_TRUE(result.vehicle->kLineUnit(0x02));
    EXPECT_FALSE(result.vehicle->kLineUnit(0x46));
    EXPECT_EQ(result.vehicle->canNodes.size(), 1u);
}

// Each case breaks exactly one value, so the path in the error can only come from that value.
// Nested paths such as faultCodes[0].environment.storedAt show that the index and every level of
// the path are reported.
TEST(Kwp2000Profile, AWrongValueNamesItsPlace) {
    const struct {
        std::string profile;
        const char* named;
    } cases[] = {
        {R"({"kwp2000Units": [{"address": "80"}]})", "kwp2000Units.address"},
        {withUnit(R"(, "line": "lin")"), "kwp2000Units.line"},
        {withUnit(R"(, "coding": 8388608)"), "kwp2000Units.coding"},
        {withUnit(R"(, "longCoding": "0F 1")"), "kwp2000Units.longCoding"},
        {withUnit(R"(, "blockSize": 0)"), "kwp2000Units.blockSize"},
        {withUnit(R"(, "canIdentifier": "08 00")"), "kwp2000Units.canIdentifier"},
        {withUnit(R"(, "faultCodes": [{"code": 1, "status": 2,
            "environment": {"storedAt": "2024-13-01 00:00:00"}}])"),
         "kwp2000Units.faultCodes[0].environment.storedAt"},
        {withUnit(R"(, "groups": [{"group": 1, "values": [{"type": 1}]}])"),
         "kwp2000Units.groups[0].values[0]"},
        {withUnit(R"(, "outputTests": [{"element": 1, "values": [{"type": 1, "a": 1, "b": 1},
            {"type": 1, "a": 1, "b": 1}, {"type": 1, "a": 1, "b": 1},
            {"type": 1, "a": 1, "b": 1}, {"type": 1, "a": 1, "b": 1}]}])"),
         "kwp2000Units.outputTests[0]"},
        {withUnit(R"(, "inject": [{"kind": "sulk"}])"), "kwp2000Units.inject[0].kind"},
        {withUnit(R"(, "extendedIdentification": {"9": ["x"]})"),
         "kwp2000Units.extendedIdentification"},
    };
    // The failed vehicle and the error text are checked separately, so a case that parses by
    // mistake still reports which profile got through.
    for (const auto& c : cases) {
        const auto result = parseVehicleProfile(c.profile);
        EXPECT_FALSE(result.vehicle) << c.profile;
        EXPECT_NE(result.error.find(c.named), std::string::npos) << result.error;
    }
}

}  // namespace
}  // namespace hd::sim
