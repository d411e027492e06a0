/*
 * Loads whole vehicle profiles with parseVehicleProfile and loadVehicleProfile, and opens demo
 * ports from profile files with openLinkPort. Parsing returns a result with either a vehicle or an
 * error text, and the tests check that exactly one of them is set. The port test writes each
 * broken profile into a temporary folder. It then requires the Polish message to start with a
 * fixed prefix and the file path, followed by the specific reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "link/port/link_port.h"
#include "ports/port_factory.h"
#include "sim/sim_port_backend.h"
#include "sim/vehicle.h"
#include "support/demo_profile.h"
#include "support/temp_folder.h"

namespace hd::sim {
namespace {

// interfaceFaults holds report-level faults for the interface, separate from the units.
// corruptReports comes back as a set and silentAfterReports as a count.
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

// A demo port whose profile cannot be read says so in Polish, with the file,
// the kind of fault and its technical detail (key, parser position) in
// parentheses; it says nothing of drivers.
TEST(VehicleProfile, AProfileThatCannotBeReadIsNamedWithItsReason) {
    test::TempFolder folder;
    // A directory named folder.json gives the case of a path that exists but is not a file.
    std::filesystem::create_directory(folder / "folder.json");
    const struct {
        const char* file;
        std::string text;  // none: the file is not written
        const char* reason;
    } cases[] = {
        {"missing.json", {}, "plik nie istnieje."},
        {"folder.json", {}, "to jest folder, nie plik."},
        {"syntax.json", "{\n  \"name\": \"x\",\n  oops\n}",
         "nieprawidłowy zapis JSON w wierszu 3 (kolumna "},
        {"array.json", "[1, 2]", "plik nie zawiera obiektu JSON."},
        {"list.json", R"({"kw1281Units": 5})",
         "nieprawidłowa wartość klucza, oczekiwano: lista (kw1281Units)."},
        {"key.json", R"({"kw1281Units": [{}]})", "brak wymaganego klucza (address)."},
        {"range.json", test::demoProfileWith("01", {{"coding", 40000}}),
         "nieprawidłowa wartość klucza, oczekiwano: liczba całkowita od 0 do 32767 (coding)."},
        {"kind.json", R"({"name": 5})", "nieprawidłowa wartość (type must be string"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path file = folder / c.file;
        // An empty text skips the write, so missing.json never exists and folder.json stays the
        // directory made above.
        if (!c.text.empty()) folder.write(c.file, c.text);
        LinkPort port;
        std::string message;
        // The "demo:" prefix followed by a path opens a simulated port from that profile file. On
        // failure the reason is written to message.
        EXPECT_FALSE(openLinkPort(port, "demo:" + file.string(), &message)) << c.file;
        const std::string start = "Nie udało się odczytać profilu pojazdu " + file.string() + ": ";
        EXPECT_TRUE(message.starts_with(start)) << message;
        // The reason is searched for only after the prefix, so it cannot be matched inside the
        // file path. The syntax case checks the line number but stops before the column.
        EXPECT_NE(message.find(c.reason, start.size()), std::string::npos) << message;
        EXPECT_EQ(message.find("sterowników"), std::string::npos) << message;
    }
}

TEST(VehicleProfile, BadProfilesAreRefusedWithAReason) {
    // The inputs are empty text, truncated JSON, an array, a number, a blink fault code of 12345,
    // a fault code given as a string, a negative report count and bytes that are not valid UTF-8.
    // Each must give no vehicle and a non-empty error.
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
    // DEMO_PROFILE_PATH is a macro that must be defined when the tests are built, and it points at
    // the shipped demo profile.
    const auto profile = loadVehicleProfile(DEMO_PROFILE_PATH);
    ASSERT_TRUE(profile.vehicle) << profile.error;
    EXPECT_TRUE(profile.vehicle->blinkCodeUnit);
}

}  // namespace
}  // namespace hd::sim
