#pragma once
// How harmodyne-cli obd shows what the units gave: a unit by its CAN
// identifier or K-line address, each result as lines for a person and in the
// JSON document, and what a unit could not give on stderr.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/obd/obd_results.h"
#include "data/obd/obd_test_results.h"
#include "tools/cli/output.h"

namespace hd::cli {

struct ObdShown {
    Output& out;
    std::filesystem::path programDir;
    bool onCan = true;

    // "7E8" on CAN, "10" on the K-line.
    std::string unitName(uint32_t unit) const;
    std::string unitHeading(uint32_t unit) const;
};

// Under `key` in the document.
void showErrors(const ObdShown& s, const std::vector<obd::UnitError>& errors,
                const char* key = "errors");
void showReadings(const ObdShown& s, const std::vector<obd::PidReading>& readings);
nlohmann::json readingsJson(const std::vector<obd::PidReading>& readings);

void showCodes(const ObdShown& s, const obd::UnitResults<obd::UnitCodes>& results);
void showFreezeFrames(const ObdShown& s, const obd::UnitResults<obd::FreezeFrame>& frames);
void showReadiness(const ObdShown& s, const obd::UnitResults<obd::Readiness>& results);
void showVehicleInfo(const ObdShown& s, const obd::UnitResults<obd::VehicleInfo>& results);
// Failed tests first: they are what the mechanic looks for.
void showTestResults(const ObdShown& s,
                     const obd::UnitResults<std::vector<obd::TestResult>>& results);

}  // namespace hd::cli
