#pragma once
// The detailed view of a fault list: each fault line followed by what the unit
// stored with the fault. The fault screen and harmodyne-cli show it alike.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "data/fault_texts.h"
#include "record/diag_session.h"

namespace hd {

using FaultDetailLines = std::vector<std::string>;

// The count line and the empty line of `faultLines`, then per fault its line,
// the stored texts (only with an environment block, only those the unit
// stored) and the environment values (always). Empty when there are no
// details or `faultLines` has no line for each of them.
FaultDetailLines faultDetailLines(const FaultReportLines& faultLines,
                                  std::span<const FaultDetail> details,
                                  const std::filesystem::path& programDir);

}  // namespace hd
