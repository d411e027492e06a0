/*
 * Decides the port and the connection way for one run, taking each from the command line first,
 * then the configuration file, then the built-in default. A port that cannot be parsed, or time
 * options used with a port other than demo, end the run with a usage error. Loading the
 * configuration never fails the run: a read failure is written to the given stream and the
 * returned file is used anyway.
 */
#include "tools/cli/run_settings.h"

#include <iostream>

#include "config/config_keys.h"
#include "config/file_locations.h"
#include "link/port/port_setting.h"
#include "tools/cli/exit_status.h"

namespace hd::cli {
namespace {

// The connection way ("Sposób") that --method names.
std::string_view wayOfMethod(std::string_view method) {
    if (method == "kwp") return "Tylko KWP";
    if (method == "can") return "Tylko CAN";
    // Any method other than "kwp" or "can" selects both ways.
    return "CAN i KWP";
}

}  // namespace

RunSettings resolveRunSettings(const CommandLine& line, const ConfigFile& config) {
    RunSettings settings;
    settings.port = line.port.value_or(
        config.value(config::kSectionConnection, config::kKeyPort, kDefaultPortSetting));
    const auto port = parsePortSetting(settings.port);
    if (!port) throw usageError("Nieznane ustawienie portu: " + settings.port);
    // The time options are refused for every parsed port kind except Demo.
    if (port->kind != PortSetting::Kind::Demo) {
        if (line.timeScale) throw usageError("Opcja --time-scale działa tylko z portem demo");
        if (line.simulatedTime)
            throw usageError("Opcja --simulated-time działa tylko z portem demo");
    }

    const std::string way = line.method
                                ? std::string(wayOfMethod(*line.method))
                                : config.value(config::kSectionConnection,
                                               config::kKeyConnectionWay, kDefaultConnectionWay);
    // A way from the method or the configuration that applyConnectionWay rejects is replaced by
    // the default way.
    if (!applyConnectionWay(way, settings.connection))
        applyConnectionWay(kDefaultConnectionWay, settings.connection);
    return settings;
}

ConfigFile loadConfiguration(const std::filesystem::path& path, std::ostream& warnings) {
    ConfigFile config = ConfigFile::load(path);
    // A failed read is only reported; the ConfigFile is still returned, and the caller goes on
    // with it.
    if (config.readFailed()) warnings << config.readFailure() << std::endl;
    return config;
}

ConfigFile loadProgramConfiguration() {
    return loadConfiguration(FileLocations::forRunningProgram("harmodyne").configFileToRead(),
                             std::cerr);
}

}  // namespace hd::cli
