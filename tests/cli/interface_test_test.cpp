// harmodyne-cli interface-test: its verdicts and exit statuses against the demo
// interface, against harmodyne-sim over RFC 2217 with a slow echo, and with no
// interface there.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/demo_profile.h"
#include "support/simulator_process.h"
#include "support/temp_folder.h"

namespace hd {
namespace {

using nlohmann::json;
using test::runCli;

TEST(CliInterfaceTest, VerdictsOfTheDemoInterface) {
    struct Case {
        const char* name;
        json interfaceFaults;
        int status;
        const char* verdict;
        int answered;
    };
    const Case cases[] = {
        {"as shipped", json::object(), 0, "ok", 10},
        {"a chip at its default latency", {{"echoDelayMs", 16}}, 0, "slow-echo", 10},
        // Beyond the protocols' echo time-out: each echo is still its own probe's,
        // and none is taken for a relayed command packet.
        {"a chip far too slow", {{"echoDelayMs", 250}}, 0, "slow-echo", 10},
        {"an echo lost", {{"dropEchoes", {4}}}, 2, "echo-missing", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        json profile = json::parse(test::demoProfileText());
        // The case's interface settings replace the profile's interface entry; an empty object
        // leaves the interface as shipped.
        profile["interface"] = c.interfaceFaults;
        const auto file = folder.write("vehicle.json", profile.dump());
        // On simulated time the echo takes exactly its protocol time.
        const test::CliRun run = runCli(
            {"--port", "demo:" + file.string(), "--simulated-time", "--json", "interface-test"});
        EXPECT_EQ(run.status, c.status) << run.output;
        const json doc = json::parse(run.output, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << run.output;
        EXPECT_EQ(doc.at("backend"), "demo");
        EXPECT_EQ(doc.at("verdict"), c.verdict);
        EXPECT_EQ(doc.at("echo").at("sent"), 10);
        EXPECT_EQ(doc.at("echo").at("answered"), c.answered);
        // Ten bits at 10400 baud, plus the delay of the chip.
        const double echoMs = 0.962 + c.interfaceFaults.value("echoDelayMs", 0);
        for (const char* time : {"minMs", "medianMs", "maxMs"})
            EXPECT_NEAR(doc.at("echo").at(time).get<double>(), echoMs, 0.01) << time;
        // The command is taken in every case, including the 250 ms delay and the lost echo.
        EXPECT_EQ(doc.at("commandTaken"), true);
    }
}

TEST(CliInterfaceTest, ASlowEchoThroughANetworkSerialPortIsWarnedOf) {
    // On real time the 20 ms delay is only a lower bound, so minMs is checked with >= rather than
    // to a hundredth.
    test::ChildProcess sim = test::startSimulator({"--inject", "interface:echoDelayMs=20"});
    const int port = test::portFromLine(sim.readLine());
    ASSERT_GT(port, 0);
    const test::CliRun run = runCli(
        {"--port", "rfc2217://127.0.0.1:" + std::to_string(port), "--json", "interface-test"});
    EXPECT_EQ(run.status, 0) << run.output;
    const json doc = json::parse(run.output, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << run.output;
    EXPECT_EQ(doc.at("backend"), "rfc2217");
    EXPECT_EQ(doc.at("device"), "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(doc.at("verdict"), "slow-echo");
    EXPECT_EQ(doc.at("echo").at("answered"), 10);
    EXPECT_GE(doc.at("echo").at("minMs").get<double>(), 20.0);
    EXPECT_EQ(doc.at("commandTaken"), true);
    // The message must contain the text "1 ms".
    EXPECT_NE(doc.at("message").get<std::string>().find("1 ms"), std::string::npos);
}

TEST(CliInterfaceTest, NoInterfaceEndsWithStatus3AndItsReason) {
    struct Case {
        const char* port;
        const char* reason;
    };
    // Each port fails to open, with its reason given in the message.
    for (const Case c : {Case{"usb:No such interface", "Port: usb:No such interface"},
                         Case{"tty:/dev/no-such-tty", "/dev/no-such-tty: No such file"},
                         Case{"tty:/dev/null", "/dev/null: not a serial port"}}) {
        const test::CliRun run = runCli({"--port", c.port, "--json", "interface-test"});
        EXPECT_EQ(run.status, 3) << c.port;
        const json doc = json::parse(run.output, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << run.output;
        // Even when the port cannot be opened, a JSON document is printed, with verdict not-opened
        // and exit status 3.
        EXPECT_EQ(doc.at("verdict"), "not-opened");
        EXPECT_NE(doc.at("message").get<std::string>().find(c.reason), std::string::npos)
            << doc.at("message");
    }
    // For a person: the program's message and the reason, on stderr.
    const test::CliRun person = runCli({"--port", "tty:/dev/no-such-tty", "interface-test"},
                                       test::ChildProcess::Capture::OutputAndErrors);
    EXPECT_EQ(person.status, 3);
    EXPECT_NE(person.output.find("Nie udało się otworzyć portu"), std::string::npos)
        << person.output;
}

}  // namespace
}  // namespace hd
