#pragma once
// What every command of harmodyne-cli works with, and the steps that commands
// on one control unit share.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/cli/command_line.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/output.h"
#include "tools/cli/session_driver.h"

namespace hd::cli {

struct CommandContext {
    const CommandLine& line;
    SessionDriver& driver;
    Output& out;
    std::filesystem::path programDir;  // where the data files lie
};

// Runs the command the command line names.
ExitStatus runCommand(CommandContext& context);

// --samples N of the commands that read values again and again; 1 without it.
size_t samplesOption(const CommandContext& context);
// The unit address, the command's first argument.
uint8_t unitAddress(const CommandContext& context);
// The address as the selection screen shows it: "01".
std::string addressText(uint8_t address);
// "KW1281", "KWP2000" or "CAN".
const char* protocolName(ProtocolKind kind);

// Connects to the unit at `address`, puts the address into the document and
// names the protocol for a person.
void connectToUnit(CommandContext& context, uint8_t address);

// Refuses a function the unit does not offer, named by its function menu button.
void requireFunction(bool offered, std::string_view menuCaption);

// The keep-alive request of the connected unit's protocol family.
uint16_t idleRequest(const SessionDriver& driver);

// Writes `stopRequest`, waits until the link is idle and ends the session.
void leaveUnit(SessionDriver& driver, uint16_t stopRequest);

// Prints a refusal of the unit and returns ExitRefused.
ExitStatus refused(std::string_view message);

ExitStatus identifyCommand(CommandContext& context);
ExitStatus faultsCommand(CommandContext& context);
ExitStatus clearFaultsCommand(CommandContext& context);
ExitStatus readinessCommand(CommandContext& context);
ExitStatus loginCommand(CommandContext& context);
ExitStatus codingCommand(CommandContext& context);
ExitStatus extendedIdentificationCommand(CommandContext& context);
ExitStatus blockCommand(CommandContext& context);
ExitStatus basicSettingCommand(CommandContext& context);
ExitStatus singleReadingCommand(CommandContext& context);
ExitStatus adaptationCommand(CommandContext& context);
ExitStatus outputTestsCommand(CommandContext& context);
ExitStatus scanCommand(CommandContext& context);
ExitStatus slowCodesCommand(CommandContext& context);
ExitStatus interfaceTestCommand(CommandContext& context);
ExitStatus obdCommand(CommandContext& context);

}  // namespace hd::cli
