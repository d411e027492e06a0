// The parts of harmodyne-cli that need no vehicle: the command line, the
// settings it falls back on, the connection-retry rule, the hand-over of
// events and the detailed fault view.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "link/connection.h"
#include "record/fault_detail_lines.h"
#include "session/connection_attempts.h"
#include "support/temp_folder.h"
#include "tools/cli/command_line.h"
#include "tools/cli/event_queue.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/fault_reading.h"
#include "tools/cli/run_settings.h"
#include "tools/cli/value_texts.h"

namespace hd::cli {
namespace {

CommandLine parse(std::vector<std::string> args) {
    return parseCommandLine(args);
}

// Global options (--json, --port, --time-scale, --method) are taken on either side of the command,
// while --samples belongs to block and must come after it. The words left over, 01 and 4, become
// the arguments in their order, and "demo" is used as the value of --port rather than counted as
// an argument.
TEST(CommandLine, GlobalOptionsMayStandAnywhereCommandOptionsAfterTheCommand) {
    const CommandLine line = parse({"block", "--json", "01", "--port", "demo", "4", "--samples",
                                    "3", "--time-scale", "2.5", "--method", "can"});
    EXPECT_EQ(line.command, "block");
    EXPECT_EQ(line.arguments, (std::vector<std::string>{"01", "4"}));
    EXPECT_EQ(line.option("--samples"), "3");
    EXPECT_TRUE(line.json);
    EXPECT_EQ(line.port, "demo");
    EXPECT_EQ(line.method, "can");
    EXPECT_EQ(line.timeScale, 2.5);

    // --faults is a flag without a value, so both 01 and 17 stay arguments.
    const CommandLine scan = parse({"scan", "--faults", "01", "17"});
    EXPECT_TRUE(scan.has("--faults"));
    EXPECT_EQ(scan.arguments.size(), 2u);
    // --help is accepted on its own, with no command.
    EXPECT_TRUE(parse({"--help"}).help);
}

// Every case must throw CommandFailure with the ExitUsage status; a parse that returns at all is
// reported as a failure. The time-scale cases refuse zero, a value far too large, NaN and text
// that is no number.
TEST(CommandLine, WrongUsageIsRefused) {
    const std::vector<std::vector<std::string>> wrong{
        {},                                       // no command
        {"frobnicate", "01"},                     // unknown command
        {"identify"},                             // missing address
        {"identify", "01", "02"},                 // one too many
        {"--samples", "3", "block", "01", "1"},   // a command option before the command
        {"identify", "01", "--samples", "3"},     // an option of another command
        {"block", "01", "1", "--samples"},        // an option without its value
        {"--method", "kline", "identify", "01"},  // no such way
        {"--time-scale", "0", "identify", "01"},
        {"--time-scale", "1e308", "identify", "01"},
        {"--time-scale", "nan", "identify", "01"},
        {"--time-scale", "fast", "identify", "01"},
        {"--port"},
    };
    for (const auto& args : wrong) {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        try {
            parse(args);
            // ADD_FAILURE rather than FAIL, so the loop goes on to check the remaining cases after
            // one is wrongly accepted.
            ADD_FAILURE() << "accepted: " << joined;
        } catch (const CommandFailure& failure) {
            EXPECT_EQ(failure.status(), ExitUsage) << joined;
        }
    }
}

// An address is one or two hex digits, of either case, in 1..FF. 00 and 0 are refused as zero, 100
// as more than a byte, and a 0x prefix, a sign or a trailing blank as characters that are not
// digits.
TEST(CommandLine, AddressesAndNumbers) {
    EXPECT_EQ(parseAddress("01"), 0x01);
    EXPECT_EQ(parseAddress("1f"), 0x1F);
    EXPECT_EQ(parseAddress("FF"), 0xFF);
    for (const char* bad : {"", "00", "0", "100", "G1", "1 ", "-1", "0x1"})
        EXPECT_THROW(parseAddress(bad), CommandFailure) << bad;

    // Both bounds are inclusive: 65535 passes with an upper bound of 65535, and 65536 is refused.
    // A fraction, a sign, trailing letters, an empty text and a very long number are all refused.
    EXPECT_EQ(parseNumber("65535", 0, 65535, "login"), 65535u);
    EXPECT_EQ(parseNumber("0", 0, 5, "x"), 0u);
    for (const char* bad : {"", "65536", "-1", "1.5", "12a", "99999999999"})
        EXPECT_THROW(parseNumber(bad, 0, 65535, "login"), CommandFailure) << bad;
}

TEST(RunSettings, ComeFromTheCommandLineElseTheConfigurationElseTheDefaults) {
    // The Połączenie section gives the port and the way. "Tylko CAN" maps to connectionMethod 1,
    // and with it to maxConnectAttempts 5.
    const ConfigFile configured = ConfigFile::parse("[Połączenie]\nPort=demo\nSposób=Tylko CAN\n");
    RunSettings settings = resolveRunSettings(parse({"identify", "01"}), configured);
    EXPECT_EQ(settings.port, "demo");
    EXPECT_EQ(settings.connection.connectionMethod, 1);
    EXPECT_EQ(settings.connection.maxConnectAttempts, 5);

    // Command-line options win over the file: --method kwp gives connectionMethod 0 with
    // kLineFirst set, and --port replaces the configured demo.
    settings = resolveRunSettings(
        parse({"--method", "kwp", "--port", "tty:/dev/ttyUSB0", "identify", "01"}), configured);
    EXPECT_EQ(settings.port, "tty:/dev/ttyUSB0");
    EXPECT_EQ(settings.connection.connectionMethod, 0);
    EXPECT_EQ(settings.connection.kLineFirst, 1);

    // Nothing configured, or a way of no known name: usb, "CAN i KWP".
    for (const char* text : {"", "[Połączenie]\nSposób=Tylko modem\n"}) {
        // An empty configuration and an unknown way name fall back to the same defaults, so an
        // unknown name is not an error: port usb, method 2 and ten attempts.
        settings = resolveRunSettings(parse({"identify", "01"}), ConfigFile::parse(text));
        EXPECT_EQ(settings.port, "usb");
        EXPECT_EQ(settings.connection.connectionMethod, 2);
        EXPECT_EQ(settings.connection.maxConnectAttempts, 10);
    }
}

// --time-scale passes the parser but is refused by resolveRunSettings unless the port is demo,
// with or without a profile path after the colon. usb, an rfc2217 address and the unknown name
// serial all throw CommandFailure.
TEST(RunSettings, TimeScaleOnlyWithTheDemoPortAndNoUnknownPorts) {
    const ConfigFile none = ConfigFile::parse("");
    EXPECT_NO_THROW(
        resolveRunSettings(parse({"--port", "demo:x.json", "--time-scale", "5", "scan"}), none));
    for (const char* port : {"usb", "rfc2217://127.0.0.1:4000", "serial"})
        EXPECT_THROW(resolveRunSettings(parse({"--port", port, "--time-scale", "5", "scan"}), none),
                     CommandFailure)
            << port;
}

// A configuration file that is there but cannot be read is told on standard
// error before anything else; a readable or missing one is not.
TEST(RunSettings, ConfigurationThatCannotBeReadIsTold) {
    test::TempFolder folder;
    const auto pipe = folder / "pipe.ini";
    // A FIFO exists but is not a regular file, so it must be refused instead of read.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A link to /dev/zero is a device, not a regular file, and gets the same reason as the FIFO.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.ini");
    std::filesystem::create_directory(folder / "folder.ini");
    const auto large = folder.write("large.ini", "[Połączenie]\nPort=demo\n");
    // 100u << 20 is 104,857,600 bytes, written as a file that starts with valid settings. The "too
    // large" reason must be given, and the settings must be ignored.
    std::filesystem::resize_file(large, 100u << 20);
    const auto good = folder.write("good.ini", "[Połączenie]\nPort=demo\n");
    const struct {
        std::filesystem::path file;
        const char* reason;  // none for a file that is read or missing
    } cases[] = {
        {pipe, "to nie jest zwykły plik"},
        {folder / "zero.ini", "to nie jest zwykły plik"},
        {folder / "folder.ini", "pod tą nazwą jest folder"},
        {large, "plik jest za duży"},
        {good, nullptr},
        {folder / "missing.ini", nullptr},
    };
    // Each unreadable case must print one warning: the reason in brackets, the path on its own
    // line, and a note that defaults are used. The readable file and the missing file must print
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        std::ostringstream warnings;
        const ConfigFile config = loadConfiguration(c.file, warnings);
        if (!c.reason) {
            EXPECT_EQ(warnings.str(), "");
            continue;
        }
        EXPECT_EQ(warnings.str(), "Nie udało się odczytać pliku konfiguracji (" +
                                      std::string(c.reason) + "):\n" + c.file.string() +
                                      "\nProgram używa ustawień domyślnych, a plik pozostaje "
                                      "bez zmian.\n");
        // The port is usb even for large.ini, whose text names demo, so nothing at all from a
        // refused file is used.
        EXPECT_EQ(resolveRunSettings(parse({"identify", "01"}), config).port, "usb");
    }
}

// The links of attempts 1 to 4 ('C' CAN, 'K' K-line) and the first status line.
struct RetryCase {
    // The connection way by its configured name, as passed to applyConnectionWay.
    const char* way;
    uint8_t address;
    // Four characters, one per attempt.
    const char* links;
    const char* firstLine;
};

// The cases show the rule. "CAN i KWP" at 0x01 alternates, starting with CAN, while at 0x91 it
// stays on CAN. "Tylko KWP" keeps to K-line at 0x01 but uses CAN at 0x80. The first status line
// names the link actually used, not the configured way.
TEST(ConnectionRetry, LinksOfTheAttemptsFollowTheConnectionWay) {
    const RetryCase cases[] = {
        {"CAN i KWP", 0x01, "CKCK", "Trwa łączenie (CAN i KWP), próba 1"},
        {"CAN i KWP", 0x91, "CCCC", "Trwa łączenie (CAN), próba 1"},
        {"Tylko KWP", 0x01, "KKKK", "Trwa łączenie (KWP), próba 1"},
        {"Tylko KWP", 0x80, "CCCC", "Trwa łączenie (CAN), próba 1"},
        {"Tylko CAN", 0x17, "CCCC", "Trwa łączenie (CAN), próba 1"},
    };
    for (const RetryCase& c : cases) {
        GlobalSettings way;
        // applyConnectionWay returns false for a way name it does not know.
        ASSERT_TRUE(applyConnectionWay(c.way, way));
        std::string links;
        uint8_t link = firstAttemptLink(way.connectionMethod, c.address);
        for (int attempt = 0; attempt < 4; ++attempt) {
            links += link == line_kind::KLine ? 'K' : 'C';
            // When nextAttemptLink gives no link, value_or keeps the current one, so a way that
            // never switches shows the same letter four times.
            link = nextAttemptLink(way.connectionMethod, c.address, link).value_or(link);
        }
        EXPECT_EQ(links, c.links) << c.way << " " << int(c.address);
        EXPECT_EQ(attemptLine(way.connectionMethod, c.address, 1), c.firstLine);
    }
    GlobalSettings both;
    applyConnectionWay("CAN i KWP", both);
    // The attempt number is printed as it stands, so attempt 10 reads "próba 10".
    EXPECT_EQ(attemptLine(both.connectionMethod, 0x01, 10), "Trwa łączenie (CAN i KWP), próba 10");
}

// Block values are copied when the event is posted, and a keep-alive that is already waiting
// absorbs the next one. Traced: Alive, Alive, BlockValues, Alive gives Alive, BlockValues, Alive,
// because the last keep-alive follows a different event.
TEST(EventQueue, CopiesTheResultsWhenPostedAndKeepsOneWaitingKeepAlive) {
    auto session = std::make_unique<DiagSession>();
    EventQueue queue(*session);
    session->blockValues[0].valueText = "1.5";
    session->blockValueCount = 1;
    queue.postEvent(EvLinkAlive);
    queue.postEvent(EvLinkAlive);
    queue.postEvent(EvKw1281BlockValues);
    // The session thread goes on reading into the same area.
    session->blockValues[0].valueText = "2.5";
    queue.postEvent(EvLinkAlive);

    std::vector<int> codes;
    std::vector<std::string> values;
    // next returns nothing once the queue is empty at the deadline 50 ms ahead, which ends the
    // loop.
    const RealTimePoint soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (auto event = queue.next(soon)) {
        codes.push_back(event->code);
        for (const MeasuredValue& v : event->results.values)
            values.push_back(v.valueText);
    }
    EXPECT_EQ(codes, (std::vector<int>{EvLinkAlive, EvKw1281BlockValues, EvLinkAlive}));
    // Only the block-values event carries values; the keep-alive events carry an empty results
    // list.
    EXPECT_EQ(values, (std::vector<std::string>{"1.5"}));
}

MeasuredValue value(uint8_t type, std::string name, std::string text, std::string unit) {
    MeasuredValue v;
    v.type = type;
    v.name = std::move(name);
    v.valueText = std::move(text);
    v.unit = std::move(unit);
    return v;
}

TEST(FaultDetailLines, FollowEachFaultWithItsStoredTextsAndValues) {
    // Detail lines go straight after the fault line they belong to, indented by seven spaces. The
    // details are matched to the numbered fault lines in order, and the header and the blank line
    // are left as they are.
    const std::vector<std::string> faultLines{"Ilość kodów błędów: 2", "", "1. 00532 - a",
                                              "2. 01800 - b"};
    std::vector<FaultDetail> details(2);
    details[0].valid = 1;
    details[0].present[FaultDetail::Status] = 1;
    details[0].texts[FaultDetail::Status] = "00000111";
    details[0].present[FaultDetail::Mileage] = 1;
    details[0].texts[FaultDetail::Mileage] = "104250 km";
    // Set without its present flag, so the priority is never printed.
    details[0].texts[FaultDetail::Priority] = "2";  // not stored by the unit
    details[0].values[0] = value(6, "Napięcie", "11.40", "V");
    // A text value with "1" prints as Włączone, with neither its name nor its unit.
    details[0].values[1] = value(kTextValueType, "-", "1", "");
    details[0].valueCount = 2;
    // Without an environment block the texts are left out, the values are not.
    details[1].present[FaultDetail::Status] = 1;
    // details[1].valid stays 0, so this status text is dropped while its temperature value is
    // still listed.
    details[1].texts[FaultDetail::Status] = "10000011";
    // The unit starts with its own blank and is joined directly to the value, giving "82.0 °C",
    // just as "V" gives "11.40V". The point is kept here.
    details[1].values[0] = value(5, "Temperatura", "82.0", " °C");
    details[1].valueCount = 1;

    const std::vector<std::string> expected{"Ilość kodów błędów: 2",
                                            "",
                                            "1. 00532 - a",
                                            "       Status: 00000111",
                                            "       Przebieg: 104250 km",
                                            "       Napięcie: 11.40V",
                                            "       Włączone",
                                            "2. 01800 - b",
                                            "       Temperatura: 82.0 °C"};
    EXPECT_EQ(faultDetailLines(faultLines, details, HARMODYNE_BIN_DIR), expected);
    // With no faults and no details the result is empty, not a copy of the no-codes line.
    EXPECT_TRUE(faultDetailLines({"Brak kodów - wykonać zwykłe czynności sprawdzające"}, {},
                                 HARMODYNE_BIN_DIR)
                    .empty());
}

TEST(ValueTexts, DecimalCommaAndTextValues) {
    // Only the first point becomes a comma ("12.5.3" gives "12,5.3"), and a text without a point
    // is unchanged.
    EXPECT_EQ(withDecimalComma("12.5.3"), "12,5.3");
    EXPECT_EQ(withDecimalComma("-3"), "-3");
    const std::filesystem::path bin = HARMODYNE_BIN_DIR;
    // The label passed in is used, not the value's own name "x". The value gets its decimal comma,
    // and a blank is put before the unit.
    EXPECT_EQ(valueLine("Temperatura", value(5, "x", "21.0", "stopień C"), bin),
              "Temperatura: 21,0 stopień C");
    // A text value of 0 prints as Wyłączone, without the "-" label.
    EXPECT_EQ(valueLine("-", value(kTextValueType, "-", "0", ""), bin), "Wyłączone");
    // The JSON keeps the raw value text with its point and carries type, name, value and unit for
    // each value.
    EXPECT_EQ(valuesJson(std::vector{value(5, "T", "21.0", "C")}),
              nlohmann::json::parse(R"([{"type":5,"name":"T","value":"21.0","unit":"C"}])"));
}

}  // namespace
}  // namespace hd::cli
