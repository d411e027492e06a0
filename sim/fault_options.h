#pragma once
// Fault injection chosen on harmodyne-sim's command line rather than in the
// profile: each option adds one key to a unit's "inject" object or to the
// interface's faults, as if the profile had said so.
//   "17:noSync"                       KW1281 unit 17: the key set to true
//   "17:silentAfterBlocks=5"          a value in JSON
//   "interface:dropEchoes=[17]"       the interface's faults

#include <optional>
#include <string>
#include <vector>

namespace hd::sim {

// The profile text with the options applied, or nothing with the reason in `error`.
std::optional<std::string> withInjectedFaults(const std::string& profileText,
                                              const std::vector<std::string>& options,
                                              std::string& error);

}  // namespace hd::sim
