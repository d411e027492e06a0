#pragma once
// The interface and the way of connecting for one run of harmodyne-cli: from
// the command line, else from the program's configuration file.

#include <filesystem>
#include <ostream>
#include <string>

#include "config/config_file.h"
#include "config/global_settings.h"
#include "tools/cli/command_line.h"

namespace hd::cli {

struct RunSettings {
    std::string port;
    // connectionMethod, kLineFirst and maxConnectAttempts of the chosen way.
    GlobalSettings connection;
};

// Throws a usage error for a port setting of no known kind, or a time scale
// with another port than the demo one.
RunSettings resolveRunSettings(const CommandLine& line, const ConfigFile& config);

// The configuration file at `path`; one that is there but cannot be read is
// told on `warnings` (the defaults are used then).
ConfigFile loadConfiguration(const std::filesystem::path& path, std::ostream& warnings);

// The configuration of the program "harmodyne" that lies beside this one,
// told on standard error when it cannot be read.
ConfigFile loadProgramConfiguration();

}  // namespace hd::cli
