#include <gtest/gtest.h>

#include "sim/sim_port_backend.h"
#include "sim/vehicle.h"

namespace hd::sim {
namespace {

TEST(VehicleProfile, ReadsTheBlinkCodeUnitAndInterfaceFaults) {
    const auto profile = parseVehicleProfile(R"({
        "name": "Passat B5",
        "blinkCodeUnit": {"faultCodes": [2312, 4444], "outputTests": [1261]},
        "interface": {"corruptReports": [1, 4], "silentAfterReports": 9}})");
    ASSERT_TRUE(profile.vehicle) << profile.error;
    EXPECT_EQ(profile.vehicle->name, "Passat B5");
    ASSERT_TRUE(profile.vehicle->blinkCodeUnit);
    EXPECT_EQ(profile.vehicle->blinkCodeUnit->faultCodes(), (std::vector<uint16_t>{2312, 4444}));
    EXPECT_EQ(profile.vehicle->interfaceFaults.corruptReports, (std::set<unsigned>{1, 4}));
    EXPECT_EQ(profile.vehicle->interfaceFaults.silentAfterReports, 9u);
}

TEST(VehicleProfile, BadProfilesAreRefusedWithAReason) {
    for (const char* text : {"", "{", "[]", "42", R"({"blinkCodeUnit": {"faultCodes": [12345]}})",
                             R"({"blinkCodeUnit": {"faultCodes": ["x"]}})",
                             R"({"interface": {"silentAfterReports": -1}})", "\xff\xfe"}) {
        const auto profile = parseVehicleProfile(text);
        EXPECT_FALSE(profile.vehicle) << text;
        EXPECT_FALSE(profile.error.empty()) << text;
    }
    EXPECT_FALSE(loadVehicleProfile("/nonexistent/profile.json").vehicle);
}

TEST(VehicleProfile, TheShippedDemoVehicleLoads) {
    const auto profile = loadVehicleProfile(DEMO_PROFILE_PATH);
    ASSERT_TRUE(profile.vehicle) << profile.error;
    EXPECT_TRUE(profile.vehicle->blinkCodeUnit);
}

}  // namespace
}  // namespace hd::sim
