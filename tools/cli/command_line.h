#pragma once
// The command line of harmodyne-cli:
//   harmodyne-cli [--port SPEC] [--method kwp|can|both] [--json] [--time-scale F]
//                 [--trace FILE] COMMAND ARGS
// The global options may stand anywhere; every other option belongs to the
// command, which names the ones it takes.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hd::cli {

struct CommandLine {
    std::optional<std::string> port;
    std::optional<std::string> method;
    std::optional<double> timeScale;
    // Every byte, DTR change and purge of the port into this file.
    std::optional<std::string> tracePath;
    // --simulated-time, left out of the usage text: the demo port on simulated
    // protocol time (link/port/clock.h), for tests that must not depend on the load.
    bool simulatedTime = false;
    bool json = false;
    bool help = false;
    std::string command;
    std::vector<std::string> arguments;
    std::map<std::string, std::string, std::less<>> options;  // a flag has the empty value

    bool has(std::string_view option) const { return options.contains(option); }
    std::optional<std::string> option(std::string_view name) const;
};

// Throws a usage error for an unknown command or option, a missing value or a
// wrong number of arguments.
CommandLine parseCommandLine(std::span<const std::string> args);

// The usage text printed with --help and after a usage error.
const char* usageText();

// ADDR: a control unit address in hexadecimal, 01 to FF.
uint8_t parseAddress(std::string_view text);

// A decimal number within [min, max]; `what` names it in the error message.
uint32_t parseNumber(std::string_view text, uint32_t min, uint32_t max, std::string_view what);

}  // namespace hd::cli
