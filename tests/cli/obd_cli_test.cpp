// harmodyne-cli obd end to end: every subcommand against the demo vehicle's
// CAN side and the two K-line cars shipped beside it, on simulated time, and
// the exit statuses of what fails.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/temp_folder.h"

namespace hd {
namespace {

using nlohmann::json;

// A "demo:" port followed by a JSON file path runs the vehicle described in that file; these two
// files sit beside the built binaries.
const std::string kIso9141 = std::string("demo:") + HARMODYNE_BIN_DIR + "/obd-iso9141.json";
const std::string kIso14230 = std::string("demo:") + HARMODYNE_BIN_DIR + "/obd-iso14230.json";

// The global options and the "obd" word come first and the subcommand's own words follow. The
// default capture keeps only standard output, so tests that look for an error message pass
// OutputAndErrors.
test::CliRun obdRun(const std::string& port, std::vector<std::string> command,
                    test::ChildProcess::Capture capture = test::ChildProcess::Capture::Output) {
    std::vector<std::string> args{"--port", port, "--simulated-time", "--json", "obd"};
    args.insert(args.end(), command.begin(), command.end());
    return test::runCli(args, capture);
}

// The document of `obd COMMAND...`, checked to end with `status`.
json obdJson(const std::string& port, std::vector<std::string> command, int status = 0) {
    // The command's first word labels the failure message, so `command` must not be empty.
    const test::CliRun run = obdRun(port, command);
    EXPECT_EQ(run.status, status) << port << " obd " << command.at(0) << "\n" << run.output;
    // Parsing without exceptions turns output that is not JSON into a discarded value instead of a
    // throw. The status check then reports the run, and a later at() on that value throws, which
    // gtest counts as a failure.
    return json::parse(run.output, nullptr, false);
}

// The ids keep the order of `units`, so they can be compared directly with Car::units.
std::vector<std::string> idsOf(const json& units) {
    std::vector<std::string> ids;
    for (const json& unit : units)
        ids.push_back(unit.at("id"));
    return ids;
}

// One simulated car and what its runs must show. The engine is always the first unit, since the
// tests read units.at(0).
struct Car {
    std::string port;
    std::string protocol;
    std::vector<std::string> units;
    std::string firstStoredCode;  // of the engine, which also stored the freeze frame with it
    std::string maker;
};

// Covers the demo car's CAN side, with engine 7E8 and transmission 7E9, and the two K-line cars,
// whose units go by the addresses 10 and 18, or 10 alone.
std::vector<Car> cars() {
    const std::string vw = "Volkswagen (samochody osobowe)";
    return {{"demo", "ISO 15765-4 CAN (11 bit, 500 kbit/s)", {"7E8", "7E9"}, "P0301", vw},
            {kIso9141, "ISO 9141-2", {"10", "18"}, "P0301", vw},
            {kIso14230, "ISO 14230-4 KWP (inicjalizacja 5 bodów)", {"10"}, "P0171", "Audi"}};
}

TEST(CliObd, DetectNamesTheProtocolAndEveryUnit) {
    for (const Car& car : cars()) {
        const json doc = obdJson(car.port, {"detect"});
        EXPECT_EQ(doc.at("protocol"), car.protocol) << car.port;
        EXPECT_EQ(idsOf(doc.at("units")), car.units) << car.port;
    }
    // The names follow the same order as the ids, so index 0 is the engine and index 1 the
    // transmission.
    const json can = obdJson("demo", {"detect"});
    EXPECT_EQ(can.at("units")[0].at("name"), "ECM-EngineControl");
    EXPECT_EQ(can.at("units")[1].at("name"), "TCM-TransmissionCtl");
}

// For each car, the engine's first stored code, its lit MIL and a non-empty text for that code.
TEST(CliObd, CodesOfEveryKindWithTheirTexts) {
    for (const Car& car : cars()) {
        const json doc = obdJson(car.port, {"codes"});
        const json& engine = doc.at("units").at(0);
        EXPECT_EQ(engine.at("id"), car.units[0]) << car.port;
        EXPECT_EQ(engine.at("stored").at(0).at("code"), car.firstStoredCode) << car.port;
        EXPECT_EQ(engine.at("mil"), true) << car.port;
        EXPECT_FALSE(engine.at("stored").at(0).at("text").get<std::string>().empty());
    }
    // On CAN, P0301 is both stored and permanent, P0420 is only pending, and the transmission
    // reports its own code.
    const json can = obdJson("demo", {"codes"});
    EXPECT_EQ(can.at("units")[0].at("pending").at(0).at("code"), "P0420");
    EXPECT_EQ(can.at("units")[0].at("permanent").at(0).at("code"), "P0301");
    EXPECT_EQ(can.at("units")[1].at("stored").at(0).at("code"), "P0730");
}

TEST(CliObd, ClearingEmptiesTheListsAndReadsThemAgain) {
    for (const Car& car : cars()) {
        // "--yes" is passed with every clear. The document lists the cleared units and then the
        // lists as they are read again, and only the engine's lists are checked here.
        const json doc = obdJson(car.port, {"clear", "--yes"});
        EXPECT_EQ(doc.at("cleared").at(0), car.units[0]) << car.port;
        const json& engine = doc.at("units").at(0);
        EXPECT_EQ(engine.at("stored"), json::array()) << car.port;
        EXPECT_EQ(engine.at("pending"), json::array()) << car.port;
    }
}

TEST(CliObd, FreezeFrameNamesTheCodeThatStoredIt) {
    for (const Car& car : cars()) {
        const json doc = obdJson(car.port, {"freeze"});
        const json& engine = doc.at("units").at(0);
        EXPECT_EQ(engine.at("storedBy"), car.firstStoredCode) << car.port;
        // Each freeze frame must carry at least five readings.
        EXPECT_GE(engine.at("readings").size(), 5u) << car.port;
    }
}

TEST(CliObd, ReadinessShowsIncompleteMonitors) {
    const json doc = obdJson("demo", {"readiness"});
    const json& monitors = doc.at("units").at(0).at("sinceCleared").at("monitors");
    size_t incomplete = 0;
    // The bool adds as 0 or 1. Monitors that are not supported never count as incomplete.
    for (const json& monitor : monitors)
        incomplete += monitor.at("supported") == true && monitor.at("complete") == false;
    EXPECT_EQ(incomplete, 2u);
    EXPECT_EQ(doc.at("units").at(0).at("sinceCleared").at("mil"), true);
}

TEST(CliObd, VehicleInformationExplainsTheVin) {
    for (const Car& car : cars()) {
        const json doc = obdJson(car.port, {"info"});
        const json& vin = doc.at("units").at(0).at("vin");
        // The VIN must be valid and its maker decoded to the name kept in Car::maker.
        EXPECT_EQ(vin.at("valid"), true) << car.port;
        EXPECT_EQ(vin.at("maker"), car.maker) << car.port;
        EXPECT_FALSE(doc.at("units").at(0).at("calibrationIds").empty()) << car.port;
    }
}

// The first test result on the engine is a failed one, with monitor id 21.
TEST(CliObd, TestResultsOnCanPutTheFailedTestFirst) {
    const json doc = obdJson("demo", {"tests"});
    const json& tests = doc.at("units").at(0).at("tests");
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(tests[0].at("passed"), false);
    EXPECT_EQ(tests[0].at("monitorId"), "21");
    // The K-line does not give them in this form.
    obdJson(kIso9141, {"tests"}, 1);
}

TEST(CliObd, LiveValuesAsSamplesAndAsCsv) {
    const test::TempFolder folder;
    const std::string csv = (folder / "live.csv").string();
    // Three PIDs over three samples, written both to the JSON and to a CSV file.
    const json doc = obdJson("demo", {"live", "0C", "0D", "05", "--samples", "3", "--csv", csv});
    ASSERT_EQ(doc.at("samples").size(), 3u);
    // samples[s][u] is the unit u of sample s, and its pids keep the order in which they were
    // asked for.
    const json& engine = doc.at("samples")[0].at(0);
    EXPECT_EQ(engine.at("id"), "7E8");
    ASSERT_EQ(engine.at("pids").size(), 3u);
    EXPECT_EQ(engine.at("pids")[0].at("pid"), "0C");
    EXPECT_EQ(engine.at("pids")[0].at("values")[0].at("unit"), "obr/min");
    const std::string table = folder.read("live.csv");
    EXPECT_NE(table.find("Czas [s]"), std::string::npos);
    // The CSV names each column by the unit id and then the PID.
    EXPECT_NE(table.find("7E8 0C"), std::string::npos);
    // On the K-line one PID goes in each request.
    const json kline = obdJson(kIso9141, {"live", "0C", "0D", "--samples", "2"});
    // Both PIDs still end up in the same sample, even though they are sent one request at a time.
    EXPECT_EQ(kline.at("samples")[0].at(0).at("pids").size(), 2u);
}

TEST(CliObd, ARefusedClearIsReportedAsSuch) {
    // A unit whose engine runs refuses mode 04 with "conditions not correct".
    const test::TempFolder folder;
    // A one-unit CAN car with its engine running and a stored code, so the clear is refused.
    folder.write("running.json", R"({"obdLine": "can", "obdUnits": [{"canId": "7E8",
        "engineRunning": true, "pids": {"0C": "0D 48"}, "storedCodes": ["P0301"]}]})");
    const test::CliRun run =
        obdRun("demo:" + (folder / "running.json").string(), {"clear", "--yes"},
               test::ChildProcess::Capture::OutputAndErrors);
    // A refusal is an ordinary failure with status 1, not a lost link.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("warunki niewłaściwe"), std::string::npos) << run.output;
}

TEST(CliObd, ACarThatFallsSilentIsALostLink) {
    // The interface goes dead after the answer to detection.
    const test::TempFolder folder;
    // "silentAfterReports": 1 lets the interface answer the detection and then nothing more.
    folder.write("silent.json", R"({"interface": {"silentAfterReports": 1}, "obdLine": "can",
        "obdUnits": [{"canId": "7E8", "pids": {"0C": "0D 48"}}]})");
    const test::CliRun run = obdRun("demo:" + (folder / "silent.json").string(), {"codes"},
                                    test::ChildProcess::Capture::OutputAndErrors);
    // Silence after a working detection ends with status 2, the same as a cut network port.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("Komunikacja została przerwana"), std::string::npos) << run.output;
}

TEST(CliObd, FailuresEndWithTheirStatus) {
    // A PID no unit listed is refused before anything is sent.
    obdJson("demo", {"live", "5E"}, 1);
    // Each of these fails on the command line itself with status 64: live with no PID, a PID that
    // is not hex, codes given an argument, an unknown subcommand, and zero samples.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"live"},
                                                  {"live", "XYZ"},
                                                  {"codes", "0C"},
                                                  {"unknown"},
                                                  {"live", "0C", "--samples", "0"}})
        EXPECT_EQ(obdRun("demo", wrong).status, 64) << wrong.at(0);
    // A car without OBD-II names what was tried and what cannot be.
    const test::TempFolder folder;
    const std::string empty = (folder / "empty.json").string();
    // A vehicle file without obdLine or obdUnits, so detection finds no protocol.
    folder.write("empty.json", R"({"name": "no OBD"})");
    const test::CliRun silent =
        obdRun("demo:" + empty, {"detect"}, test::ChildProcess::Capture::OutputAndErrors);
    // The failed detection ends with status 2 and names each protocol it tried.
    EXPECT_EQ(silent.status, 2);
    for (const char* named : {"CAN 11 bit 500 kbit/s", "5 bodów", "29", "J1850"})
        EXPECT_NE(silent.output.find(named), std::string::npos) << named << "\n" << silent.output;
}

}  // namespace
}  // namespace hd
