// harmodyne-cli end to end: every command against the demo vehicle through the
// in-process demo port, one through harmodyne-sim over RFC 2217, and the exit
// statuses of failures.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/label_files.h"
#include "support/demo_profile.h"
#include "support/simulator_process.h"
#include "support/temp_folder.h"

namespace hd {
namespace {

using nlohmann::json;

struct CliRun {
    // Stays -1 until the child has been waited for.
    int status = -1;
    std::string output;  // stdout, or stderr when asked for
};

CliRun runCli(std::vector<std::string> args, bool errorOutput = false) {
    std::vector<std::string> argv{HARMODYNE_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    if (errorOutput)
        argv.insert(argv.begin(), {"/bin/sh", "-c", R"(exec "$0" "$@" 2>&1 >/dev/null)"});
    test::ChildProcess child(argv);
    CliRun run;
    // The whole output is read before waiting, so the child is never left blocked on a full pipe
    // while the test waits for it to end.
    run.output = child.readRest();
    run.status = child.wait();
    return run;
}

// `harmodyne-cli --port demo --json COMMAND...` on simulated time, where the
// units keep their byte timing however loaded the machine: its document,
// checked to end with `status`.
json demoJson(std::vector<std::string> command, int status = 0) {
    std::vector<std::string> args{"--port", "demo", "--simulated-time", "--json"};
    args.insert(args.end(), command.begin(), command.end());
    const CliRun run = runCli(args);
    // command.at(0) names the command in the failure message; every caller passes at least one
    // word.
    EXPECT_EQ(run.status, status) << command.at(0) << "\n" << run.output;
    // With exceptions turned off, output that is not JSON gives a discarded value instead of
    // throwing here, and the first at() on it then fails the test.
    return json::parse(run.output, nullptr, false);
}

const json& demoProfile() {
    // Parsed once, on first use, and shared by every test after that.
    static const json profile = json::parse(test::demoProfileText());
    return profile;
}

const json& demoUnit(const char* list, const std::string& address) {
    return test::profileUnit(demoProfile(), list, address);
}

std::vector<int> typesOf(const json& sample) {
    std::vector<int> types;
    for (const json& value : sample)
        types.push_back(value.at("type"));
    return types;
}

TEST(CliIdentify, NamesTheProtocolAndTheUnitsIdentification) {
    struct Case {
        const char* address;
        const char* list;
        const char* protocol;
    };
    // The CAN unit at 03 is listed under kwp2000Units, so the protocol reported is checked
    // separately from the list it is looked up in.
    for (const Case c : {Case{"01", "kw1281Units", "KW1281"}, Case{"02", "kwp2000Units", "KWP2000"},
                         Case{"03", "kwp2000Units", "CAN"}}) {
        const json doc = demoJson({"identify", c.address});
        const json& unit = demoUnit(c.list, c.address);
        EXPECT_EQ(doc.at("address"), c.address);
        EXPECT_EQ(doc.at("protocol"), c.protocol);
        // Only the output's part number is trimmed, while the component is trimmed on both sides
        // before comparing.
        EXPECT_EQ(trimBlanks(doc.at("partNumber").get<std::string>()), unit.at("partNumber"));
        EXPECT_EQ(trimBlanks(doc.at("component").get<std::string>()),
                  trimBlanks(unit.at("component").get<std::string>()));
        // The output holds coding and workshop code as text and the profile holds numbers. stoi
        // drops leading zeros, so "07510" compares as 7510.
        EXPECT_EQ(std::stoi(doc.at("coding").get<std::string>()), unit.at("coding"));
        EXPECT_EQ(std::stoi(doc.at("wsc").get<std::string>()), unit.at("workshopCode"));
        for (const char* key : {"importer", "extra"})
            EXPECT_TRUE(doc.contains(key)) << key;
    }
    const json immobiliser = demoJson({"identify", "25"});
    // The immobiliser at 25 must report exactly two extra entries.
    EXPECT_EQ(immobiliser.at("extra").size(), 2u);
}

TEST(CliFaults, ListTheUnitsFaultsWithDetailsOnKwp2000AndCan) {
    for (const char* address : {"01", "02", "09"}) {
        const json doc = demoJson({"faults", address});
        const bool kw1281 = std::string(address) == "01";
        const json& unit = demoUnit(kw1281 ? "kw1281Units" : "kwp2000Units", address);
        const json& faults = unit.at("faultCodes");
        // Codes and statuses are compared by index, so the order from the unit must match the
        // profile's list.
        ASSERT_EQ(doc.at("count"), faults.size()) << address;
        for (size_t i = 0; i < faults.size(); ++i) {
            EXPECT_EQ(doc.at("faults")[i].at("code"), faults[i].at("code"));
            EXPECT_EQ(doc.at("faults")[i].at("status"), faults[i].at("status"));
        }
        EXPECT_EQ(doc.at("lines")[0], "Ilość kodów błędów: " + std::to_string(faults.size()));
        // Details come only from the KWP2000 and CAN units, never from the KW1281 unit at 01.
        EXPECT_EQ(doc.contains("details"), !kw1281) << address;
    }
    // The mileage line carries the same seven-space indent that faultDetailLines gives.
    const std::vector<std::string> details = demoJson({"faults", "09"}).at("details");
    EXPECT_NE(std::find(details.begin(), details.end(), "       Przebieg: 104250 km"),
              details.end());
}

TEST(CliFaults, ClearingShowsTheFreshList) {
    // Covers one K-line unit and one CAN unit; each answers with the list read after clearing,
    // which holds only the no-codes line.
    for (const char* address : {"17", "03"}) {
        const json doc = demoJson({"clear-faults", address});
        EXPECT_EQ(doc.at("count"), 0) << address;
        EXPECT_EQ(doc.at("lines"),
                  json::array({"Brak kodów - wykonać zwykłe czynności sprawdzające"}));
    }
}

TEST(CliReadiness, DecodesTheEngineUnitsCode) {
    const json doc = demoJson({"readiness", "01"});
    // 129 is 128 + 1, so the code is 10000001. Its first digit, 1, reads Usterka, and its second,
    // 0, reads Sprawny.
    EXPECT_EQ(doc.at("code"), "10000001");  // B = 129 in block 100
    ASSERT_EQ(doc.at("results").size(), 8u);
    EXPECT_EQ(doc.at("results")[0], "Usterka");
    EXPECT_EQ(doc.at("results")[1], "Sprawny");
    // Readiness belongs to the engine addresses only.
    demoJson({"readiness", "17"}, 1);
}

TEST(CliValues, BlocksAndBasicSettingsGiveOneSamplePerReading) {
    struct Case {
        std::vector<std::string> command;
        size_t samples;
        std::vector<int> types;
    };
    const Case cases[] = {
        {{"block", "01", "1", "--samples", "3"}, 3, {1, 5, 20, 16}},
        {{"block", "03", "5"}, 1, {6, 37, 9}},
        {{"basic-setting", "02", "4", "--samples", "2"}, 2, {3, 37}},
        {{"basic-setting", "01", "2"}, 1, {1, 2, 15, 25}},
    };
    for (const Case& c : cases) {
        const json doc = demoJson(c.command);
        // The group is read back from the command text, so "4" must come out as 4.
        EXPECT_EQ(doc.at("group"), std::stoi(c.command[2]));
        // Without --samples exactly one sample is taken; with it, the given number of samples is
        // taken.
        ASSERT_EQ(doc.at("samples").size(), c.samples) << c.command[0] << " " << c.command[1];
        for (const json& sample : doc.at("samples"))
            EXPECT_EQ(typesOf(sample), c.types);
    }
    // The formula's own text: a decimal point.
    const json throttle = demoJson({"basic-setting", "02", "4"}).at("samples")[0][0];
    EXPECT_EQ(throttle.at("value"), "20.0");
    // Status 1 means a refusal by the unit, unlike 64, which is kept for wrong usage.
    demoJson({"block", "01", "77"}, 1);  // a group the unit does not have
}

TEST(CliValues, SingleReadingsAndAdaptationChannels) {
    const json reading = demoJson({"single-reading", "01", "1", "--samples", "2"});
    ASSERT_EQ(reading.at("samples").size(), 2u);
    for (const json& sample : reading.at("samples")) {
        // The value text is parsed as an integer, and each sample's first value must lie within
        // 780..860.
        const int value = std::stoi(sample[0].at("value").get<std::string>());
        EXPECT_GE(value, 780);
        EXPECT_LE(value, 860);
    }

    // --test followed by --save gives a sample before and a sample after saving. value reports the
    // saved 131, not the tested 130.
    const json kw1281 = demoJson({"adaptation", "01", "1", "--test", "130", "--save", "131"});
    EXPECT_EQ(kw1281.at("testAccepted"), true);
    EXPECT_EQ(kw1281.at("saved"), true);
    EXPECT_EQ(kw1281.at("value"), 131);
    EXPECT_EQ(kw1281.at("samples").size(), 2u);  // before and after saving

    // On CAN --save works without --test.
    const json can = demoJson({"adaptation", "46", "3", "--save", "41"});
    EXPECT_EQ(can.at("saved"), true);
    EXPECT_EQ(can.at("value"), 41);
    EXPECT_EQ(typesOf(can.at("samples")[0]), (std::vector<int>{55, 37}));

    demoJson({"adaptation", "17", "7"}, 1);                   // no such channel
    demoJson({"adaptation", "01", "1", "--test", "300"}, 1);  // beyond the channel's range
}

TEST(CliLoginAndCoding, TellWhetherTheUnitAccepted) {
    // The demo units accept these codes. A refused login still prints a document, with accepted
    // false and exit status 1.
    EXPECT_EQ(demoJson({"login", "01", "12233"}).at("accepted"), true);
    EXPECT_EQ(demoJson({"login", "03", "40168"}).at("accepted"), true);
    EXPECT_EQ(demoJson({"login", "02", "1"}, 1).at("accepted"), false);

    const json shortCoding = demoJson({"coding", "01", "7510"});
    EXPECT_EQ(shortCoding.at("accepted"), true);
    // The short coding is read back as five digits, and the hex of the long coding comes back in
    // upper case.
    EXPECT_EQ(shortCoding.at("coding"), "07510");  // read back by the new identification
    const json longCoding = demoJson({"coding", "19", "0f010102000000ff"});
    EXPECT_EQ(longCoding.at("coding"), "0F010102000000FF");
    // With the demo port the unit's coding form is known, so these end with usage status 64; on
    // usb the digit count check for 01 only comes after connecting (see
    // ArgumentsAreCheckedBeforeConnecting).
    demoJson({"coding", "19", "0F0"}, 64);    // an odd number of digits
    demoJson({"coding", "01", "40000"}, 64);  // beyond a KW1281 coding
    demoJson({"coding", "02", "21"}, 1);      // the unit offers no coding
    // A KW1281 unit without a coding answers the coding block with a refusal.
    EXPECT_EQ(demoJson({"coding", "25", "3"}, 1).at("accepted"), false);
}

TEST(CliOutputTests, SequentialAndSelectiveTests) {
    const json kw1281 = demoJson({"output-tests", "01"});
    const json& elements = demoUnit("kw1281Units", "01").at("outputTests");
    ASSERT_EQ(kw1281.at("elements").size(), elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(kw1281.at("elements")[i].at("element"), elements[i]);
        EXPECT_NE(kw1281.at("elements")[i].at("name").get<std::string>().find("("),
                  std::string::npos);  // named from Codes.dat
    }

    const json sequential = demoJson({"output-tests", "02"});
    const json& steps = demoUnit("kwp2000Units", "02").at("outputTests");
    ASSERT_EQ(sequential.at("elements").size(), steps.size()) << "every element once";
    for (size_t i = 0; i < steps.size(); ++i) {
        const json& element = sequential.at("elements")[i];
        EXPECT_EQ(element.at("element"), steps[i].at("element"));
        EXPECT_EQ(typesOf(element.at("values")), typesOf(steps[i].at("values")));
    }

    // Two numbers joined by a comma make one element: 3 * 256 + 160 = 928.
    const json selective = demoJson({"output-tests", "46", "--element", "3,160"});
    ASSERT_EQ(selective.at("elements").size(), 1u);
    EXPECT_EQ(selective.at("elements")[0].at("element"), 928);
    EXPECT_EQ(typesOf(selective.at("elements")[0].at("values")), std::vector<int>{24});
    // 46 needs --element, so leaving it out is a usage error.
    demoJson({"output-tests", "46"}, 64);  // which element?
}

TEST(CliExtendedIdentification, ListsTheGroupsTheUnitDelivered) {
    const std::vector<std::string> lines = demoJson({"extended-id", "19"}).at("lines");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Informacje dodatkowe:");
    EXPECT_EQ(lines.back(), "    Numer VIN:WAUZZZ4B0YN012345");
    // Exit status 1 rather than 64: the refusal comes from the unit, after connecting.
    demoJson({"extended-id", "01"}, 1);  // KW1281 units have none
}

TEST(CliScan, ProbesTheGivenUnitsAndReportsTheirFaults) {
    // 5A does not answer, so it is reported with found false and no protocol.
    const json doc = demoJson({"scan", "--faults", "17", "46", "5A"});
    const json expected = json::parse(R"([
        {"address": "17", "found": true, "protocol": "KW1281"},
        {"address": "46", "found": true, "protocol": "CAN"},
        {"address": "5A", "found": false}])");
    EXPECT_EQ(doc.at("units"), expected);
    const std::vector<std::string> report = doc.at("report");
    // One "Sterownik:" block per unit found, which makes two here; the report opens with a row of
    // 108 asterisks.
    EXPECT_EQ(std::count(report.begin(), report.end(), "Sterownik:"), 2);
    EXPECT_EQ(report.front(), std::string(108, '*'));
    EXPECT_NE(std::find(report.begin(), report.end(), "Ilość kodów błędów: 1"), report.end());
}

// The gearbox (K-line) and the brake unit (CAN) stop answering their fault
// request: each unit found has its block, these two saying that their codes
// could not be read.
TEST(CliScan, ReportsAUnitLostWhileItsFaultsAreRead) {
    test::TempFolder folder;
    // Builds an inject entry that makes a unit go silent, in the given way, on request 18.
    const auto silentAt = [](const char* kind) {
        return json{{"inject", json::array({{{"kind", kind}, {"request", "18"}}})}};
    };
    // demoProfileWith is nested, so 02 stops answering and 03 stops acknowledging within the same
    // profile.
    const auto profile = folder.write(
        "vehicle.json", test::demoProfileWith("03", silentAt("stopAcknowledging"),
                                              test::demoProfileWith("02", silentAt("noAnswer"))));
    const CliRun run = runCli({"--port", "demo:" + profile.string(), "--simulated-time", "--json",
                               "scan", "--faults", "02", "03", "08"});
    // Exit status 0 even with two units lost: the scan still reports every unit it found.
    EXPECT_EQ(run.status, 0) << run.output;
    const json doc = json::parse(run.output, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << run.output;
    for (const json& unit : doc.at("units"))
        EXPECT_EQ(unit.at("found"), true) << unit;
    const std::vector<std::string> report = doc.at("report");
    EXPECT_EQ(std::count(report.begin(), report.end(), "Sterownik:"), 3);
    EXPECT_EQ(std::count(report.begin(), report.end(),
                         "Nie udało się odczytać kodów błędów dla tego sterownika."),
              2);
    // 08 answers normally and reports no codes, while 02 and 03 give the unreadable-codes line.
    EXPECT_EQ(std::count(report.begin(), report.end(),
                         "Brak kodów - wykonać zwykłe czynności sprawdzające"),
              1);
}

TEST(CliSlowCodes, ReadAndClearTheBlinkCodes) {
    const json& unit = demoProfile().at("blinkCodeUnit");
    std::vector<std::string> faults, tests;
    for (const json& code : unit.at("faultCodes"))
        faults.push_back(std::to_string(code.get<int>()));
    for (const json& code : unit.at("outputTests"))
        tests.push_back(std::to_string(code.get<int>()));
    EXPECT_EQ(demoJson({"slow-codes", "read"}).at("codes"), faults);
    // clear with --join-kl must give the outputTests list from the profile, not the fault codes.
    EXPECT_EQ(demoJson({"slow-codes", "clear", "--join-kl"}).at("codes"), tests);
    // An unknown --time value for slow-codes is a usage error.
    demoJson({"slow-codes", "read", "--time", "7"}, 64);
}

TEST(CliHumanOutput, UsesThePolishTextsAndTheDecimalComma) {
    // Without --json the output is the human text, so the basic-setting value shows a decimal
    // comma, "20,0".
    const CliRun run = runCli({"--port", "demo", "--simulated-time", "basic-setting", "02", "4"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Typ protokołu komunikacyjnego: KWP 2000"), std::string::npos);
    EXPECT_NE(run.output.find(": 20,0 "), std::string::npos) << run.output;
}

TEST(CliFailures, ExitStatusesAndMessages) {
    // usb cannot be opened on the test machine, so status 3 comes with the USB message, a mention
    // of drivers, and then the port on its own line.
    const CliRun port = runCli({"--port", "usb", "identify", "01"}, true);
    EXPECT_EQ(port.status, 3);
    EXPECT_NE(port.output.find("Nie udało się otworzyć portu komunikacyjnego USB."),
              std::string::npos);
    EXPECT_NE(port.output.find("sterowników!\nPort: usb"), std::string::npos) << port.output;

    // A profile that cannot be read is no missing USB driver.
    const CliRun profile = runCli({"--port", "demo:/nonexistent/car.json", "identify", "01"}, true);
    EXPECT_EQ(profile.status, 3);
    EXPECT_NE(
        profile.output.find(
            "Nie udało się odczytać profilu pojazdu /nonexistent/car.json: plik nie istnieje."),
        std::string::npos)
        << profile.output;
    // A demo profile that cannot be read also gives status 3, but with its own reason and no
    // mention of drivers.
    EXPECT_EQ(profile.output.find("sterowników"), std::string::npos) << profile.output;
    // Nothing listens on TCP port 1, so the network port cannot be reached.
    const CliRun network = runCli({"--port", "rfc2217://127.0.0.1:1", "identify", "01"}, true);
    EXPECT_EQ(network.status, 3);
    EXPECT_NE(network.output.find("Nie udało się połączyć z portem sieciowym 127.0.0.1:1."),
              std::string::npos)
        << network.output;

    // CAN-only towards address 01 gets no answer. It stops after attempt 5 with status 2 and
    // "Sterownik nie odpowiada." on stderr.
    const CliRun silent =
        runCli({"--port", "demo", "--simulated-time", "--method", "can", "identify", "01"}, true);
    EXPECT_EQ(silent.status, 2);
    EXPECT_NE(silent.output.find("Trwa łączenie (CAN), próba 5"), std::string::npos);
    EXPECT_EQ(silent.output.find("próba 6"), std::string::npos);
    EXPECT_NE(silent.output.find("Sterownik nie odpowiada."), std::string::npos);

    // All of these are usage errors, status 64: a time scale or simulated time with usb, address
    // 00, and an unknown command.
    for (const std::vector<std::string>& usage :
         {std::vector<std::string>{"--port", "usb", "--time-scale", "5", "identify", "01"},
          {"--port", "usb", "--simulated-time", "identify", "01"},
          {"--port", "demo", "identify", "00"},
          {"--port", "demo", "frobnicate"}})
        EXPECT_EQ(runCli(usage, true).status, 64) << usage.back();
}

// A wrong argument is refused before the interface is opened: the usb port
// cannot be opened on the test machine, so a check made only after connecting
// would end with status 3 instead.
TEST(CliFailures, ArgumentsAreCheckedBeforeConnecting) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"coding", "01", "zz"},
          {"coding", "01", "7510", "--wsc", "999999"},
          {"coding", "19", "0F0"},  // letters make it a long coding, with an odd digit count
          {"coding", "19", std::string(98, '1')},  // longer than any coding
          {"coding", "01", "1", "--importer", "1000"},
          {"coding", "01", "1", "--device", "100000"},
          {"login", "01", "65536"},
          {"adaptation", "01", "1", "--save", "x"},
          {"block", "01", "256"},
          {"single-reading", "01", "3", "--samples", "0"},
          {"output-tests", "46", "--element", "3"},
          {"slow-codes", "read", "--time", "7"}}) {
        std::vector<std::string> args{"--port", "usb"};
        args.insert(args.end(), command.begin(), command.end());
        const CliRun run = runCli(args, true);
        // No "Trwa łączenie" line may appear, which shows that no attempt to connect was made.
        EXPECT_EQ(run.status, 64) << command.back() << "\n" << run.output;
        EXPECT_EQ(run.output.find("Trwa łączenie"), std::string::npos) << run.output;
    }
    // What depends on the unit's coding form is left until it is known.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"coding", "01", "0F01"},
          {"coding", "01", "40000"},
          {"coding", "01", "7510", "--wsc", "99999"}}) {
        std::vector<std::string> args{"--port", "usb"};
        args.insert(args.end(), command.begin(), command.end());
        // These only fail once the coding form is known, so on usb they get as far as opening the
        // port and end with status 3.
        EXPECT_EQ(runCli(args).status, 3) << command.back();
    }
}

TEST(CliOverRfc2217, ReadsFaultsThroughTheSimulator) {
    test::ChildProcess sim = test::startSimulator();
    // The simulator prints its TCP port on its first line; a value above zero means the line could
    // be read.
    const int tcpPort = test::portFromLine(sim.readLine());
    ASSERT_GT(tcpPort, 0);
    const CliRun run = runCli(
        {"--port", "rfc2217://127.0.0.1:" + std::to_string(tcpPort), "--json", "faults", "09"});
    ASSERT_EQ(run.status, 0) << run.output;
    const json doc = json::parse(run.output);
    EXPECT_EQ(doc.at("count"), 2);
    EXPECT_EQ(doc.at("faults")[0].at("code"), 532);
}

}  // namespace
}  // namespace hd
