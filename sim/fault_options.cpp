/*
 * Applies command-line fault options to a parsed profile and returns it as JSON text again.
 * withInjectedFaults hands each option to applyOption, which splits it at the first colon and the
 * next equals sign and writes the key into the object that target finds. The first exception,
 * whether from parsing, a bad option or a missing unit, ends the whole call; the error names the
 * option, or no option when the profile itself failed to parse.
 */
#include "sim/fault_options.h"

#include <nlohmann/json.hpp>

namespace hd::sim {
namespace {

using nlohmann::json;

// Where an option's key goes: the interface's faults, or the "inject" object of
// the KW1281 unit with that address.
json& target(json& profile, const std::string& where) {
    if (where == "interface") return profile["interface"];
    for (json& unit : profile.at("kw1281Units"))
        if (unit.at("address") == where) return unit["inject"];
    throw std::invalid_argument("no KW1281 unit at " + where);
}

void applyOption(json& profile, const std::string& option) {
    const size_t colon = option.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("expected UNIT:KEY[=VALUE]");
    // The search starts at the colon, so only an equals sign after it counts; without one, npos
    // makes substr take the rest, e.g. "17:noSync" gives the key "noSync" and the value true.
    const size_t equals = option.find('=', colon);
    const std::string key = option.substr(colon + 1, equals - colon - 1);
    if (key.empty()) throw std::invalid_argument("expected UNIT:KEY[=VALUE]");
    const json value =
        equals == std::string::npos ? json(true) : json::parse(option.substr(equals + 1));
    target(profile, option.substr(0, colon))[key] = value;
}

}  // namespace

std::optional<std::string> withInjectedFaults(const std::string& profileText,
                                              const std::vector<std::string>& options,
                                              std::string& error) {
    std::string option;
    try {
        json profile = json::parse(profileText);
        for (const std::string& each : options) {
            option = each;
            applyOption(profile, option);
        }
        return profile.dump();
    } catch (const std::exception& e) {
        error = (option.empty() ? "" : "--inject " + option + ": ") + e.what();
        return std::nullopt;
    }
}

}  // namespace hd::sim
