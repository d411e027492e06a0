// faults and clear-faults: the fault list of a unit, for KWP2000 and CAN units
// with the details they keep with each fault.

#include <optional>
#include <string>
#include <vector>

#include "data/fault_texts.h"
#include "record/fault_detail_lines.h"
#include "tools/cli/command_context.h"
#include "tools/cli/fault_reading.h"

namespace hd::cli {
namespace {

// status is read with the same index as codes, so it needs an entry for each code. The JSON always
// gets count, faults and lines, and it gets details only for units other than KW1281.
void putFaultReading(CommandContext& c, const FaultReading& reading) {
    FaultReportLines lines;
    composeFaultList(reading.faults.view(), c.programDir, lines, true);
    nlohmann::json& doc = c.out.document();
    doc["count"] = reading.faults.codes.size();
    doc["faults"] = nlohmann::json::array();
    for (size_t i = 0; i < reading.faults.codes.size(); ++i)
        doc["faults"].push_back(
            {{"code", reading.faults.codes[i]}, {"status", reading.faults.status[i]}});
    doc["lines"] = lines;
    if (c.driver.isKw1281()) {
        for (const std::string& line : lines)
            c.out.line(line);
        return;
    }
    // Missing details count as an empty list; when no detail lines result, the plain lines are
    // printed instead.
    const auto details =
        faultDetailLines(lines, reading.details.value_or(std::vector<FaultDetail>{}), c.programDir);
    doc["details"] = details;
    for (const std::string& line : details.empty() ? lines : details)
        c.out.line(line);
}

ExitStatus putFaults(CommandContext& c, const std::optional<FaultReading>& reading) {
    if (!reading) return refused("Nie udało się odczytać kodów błędów. Spróbuj ponownie.");
    putFaultReading(c, *reading);
    leaveUnit(c.driver, idleRequest(c.driver));
    return ExitDone;
}

}  // namespace

ExitStatus faultsCommand(CommandContext& c) {
    connectToUnit(c, unitAddress(c));
    return putFaults(c, readFaults(c.driver));
}

ExitStatus clearFaultsCommand(CommandContext& c) {
    connectToUnit(c, unitAddress(c));
    if (!clearFaults(c.driver))
        return refused("Nie udało się skasować kodów błędów. Spróbuj ponownie.");
    // The list shown is the reading the session makes after clearing, so the user sees what
    // remains. A refused clear ends before any list is awaited.
    return putFaults(c, awaitFaults(c.driver));
}

}  // namespace hd::cli
