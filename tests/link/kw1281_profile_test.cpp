// Reading simulated KW1281 units from a vehicle profile.

#include <gtest/gtest.h>

#include "sim/vehicle.h"

namespace hd::sim {
namespace {

TEST(Kw1281Profile, TheDemoVehicleHasItsFourKLineUnits) {
    const auto profile = loadVehicleProfile(DEMO_PROFILE_PATH);
    ASSERT_TRUE(profile.vehicle) << profile.error;
    for (const uint8_t address : {0x01, 0x08, 0x17, 0x25})
        EXPECT_TRUE(profile.vehicle->kLineUnit(address)) << int(address);
}

TEST(Kw1281Profile, BadUnitsAreRefusedNamingTheKey) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"kw1281Units": {"address": "01"}})", "kw1281Units"},
        {R"({"kw1281Units": [{"address": "80"}]})", "address"},
        {R"({"kw1281Units": [{"address": 1}]})", "address"},
        {R"({"kw1281Units": [{"address": "01"}, {"address": "01"}]})", "two K-line units"},
        {R"({"kw1281Units": [{"address": "01", "keyBytes": "01"}]})", "keyBytes"},
        {R"({"kw1281Units": [{"address": "01", "syncDelayMs": 50}]})", "syncDelayMs"},
        {R"({"kw1281Units": [{"address": "01", "coding": 200, "codingBytes": 1}]})", "coding"},
        {R"({"kw1281Units": [{"address": "01", "coding": 40000}]})", "coding"},
        {R"({"kw1281Units": [{"address": "01", "group0": [1, 2]}]})", "group0"},
        {R"({"kw1281Units": [{"address": "01", "outputTestsEnd": "stop"}]})", "outputTestsEnd"},
        {R"({"kw1281Units": [{"address": "01", "groups": [{"group": 1, "values":
            [{"type": 1, "a": 1, "b": 1}, {"type": 1, "a": 1, "b": 1}, {"type": 1, "a": 1, "b": 1},
             {"type": 1, "a": 1, "b": 1}, {"type": 1, "a": 1, "b": 1}]}]}]})",
         "groups.values"},
        {R"({"kw1281Units": [{"address": "01", "singleReadings": [{"channel": 1,
            "value": {"min": 1, "max": 2, "period": 0}}]}]})",
         "period"},
        {R"({"kw1281Units": [{"address": "01", "inject": {"garbage": {"beforeBlock": 1,
            "bytes": "ZZ"}}}]})",
         "garbage.bytes"},
    };
    for (const auto& [text, key] : cases) {
        const auto profile = parseVehicleProfile(text);
        EXPECT_FALSE(profile.vehicle) << text;
        EXPECT_NE(profile.error.find(key), std::string::npos) << profile.error;
    }
}

}  // namespace
}  // namespace hd::sim
