/*
 * Maps a command name to its handler and holds the helpers that handlers share: reading the
 * address and --samples, naming protocols, connecting, refusing missing functions and leaving the
 * unit. The commands shown call unitAddress, then connectToUnit, then requireFunction, and end
 * through leaveUnit or refused.
 */
#include "tools/cli/command_context.h"

#include <cstdio>
#include <map>

namespace hd::cli {

ExitStatus runCommand(CommandContext& context) {
    using Handler = ExitStatus (*)(CommandContext&);
    // Built once on first call; std::less<> lets lookups compare without building a std::string
    // key.
    static const std::map<std::string, Handler, std::less<>> handlers{
        {"identify", identifyCommand},
        {"faults", faultsCommand},
        {"clear-faults", clearFaultsCommand},
        {"readiness", readinessCommand},
        {"login", loginCommand},
        {"coding", codingCommand},
        {"extended-id", extendedIdentificationCommand},
        {"block", blockCommand},
        {"basic-setting", basicSettingCommand},
        {"single-reading", singleReadingCommand},
        {"adaptation", adaptationCommand},
        {"output-tests", outputTestsCommand},
        {"scan", scanCommand},
        {"slow-codes", slowCodesCommand},
        {"interface-test", interfaceTestCommand},
        {"obd", obdCommand},
    };
    // at() throws std::out_of_range for a name not in the table; nothing here catches it.
    return handlers.at(context.line.command)(context);
}

size_t samplesOption(const CommandContext& context) {
    constexpr uint32_t kMaxSamples = 1000000;
    const auto text = context.line.option("--samples");
    // Without the option the count is 1; a value of 0 falls outside the range given to
    // parseNumber.
    return text ? parseNumber(*text, 1, kMaxSamples, "--samples") : 1;
}

uint8_t unitAddress(const CommandContext& context) {
    return parseAddress(context.line.arguments.at(0));
}

std::string addressText(uint8_t address) {
    // Two hex digits plus the terminator: 1 gives "01", 255 gives "FF".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", address);
    return text;
}

const char* protocolName(ProtocolKind kind) {
    switch (kind) {
        case ProtocolKind::Kw1281:
            return "KW1281";
        case ProtocolKind::Kwp2000KLine:
            return "KWP2000";
        case ProtocolKind::Kwp2000Can:
            return "CAN";
        default:
            return "";
    }
}

void connectToUnit(CommandContext& context, uint8_t address) {
    context.driver.connect(address);
    context.out.document()["address"] = addressText(address);
    const ProtocolKind kind = context.driver.protocol();
    // Unlike protocolName, every kind other than the two K-line ones is shown as "CAN", even a
    // kind for which protocolName returns "".
    const char* shownName = kind == ProtocolKind::Kw1281         ? "KWP 1281"
                            : kind == ProtocolKind::Kwp2000KLine ? "KWP 2000"
                                                                 : "CAN";
    context.out.line(std::string("Typ protokołu komunikacyjnego: ") + shownName);
}

void requireFunction(bool offered, std::string_view menuCaption) {
    if (!offered)
        throw CommandFailure(
            ExitRefused, "Sterownik nie udostępnia funkcji \"" + std::string(menuCaption) + "\"");
}

uint16_t idleRequest(const SessionDriver& driver) {
    return driver.isKw1281() ? Kw1281Idle : Kwp2000Idle;
}

void leaveUnit(SessionDriver& driver, uint16_t stopRequest) {
    // The stop request goes first, and the wait lets the session finish it before endSession.
    driver.request(stopRequest);
    driver.waitIdle();
    driver.endSession();
}

ExitStatus refused(std::string_view message) {
    Output::error(message);
    return ExitRefused;
}

}  // namespace hd::cli
