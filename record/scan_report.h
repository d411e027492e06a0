#pragma once
// The autotest report of the vehicle scan: one block per unit whose fault
// memory was asked for, its identification and then its faults.

#include <filesystem>

#include "data/fault_texts.h"
#include "record/diag_session.h"

namespace hd {

// Appends the unit's block to `report`: an empty line when the report has
// lines already, a line of asterisks, "Sterownik:", the part number and
// component, the coding and workshop code, an empty line, then the fault list
// in its report form, or, without `faults` (the unit did not give them), the
// line that says so.
void appendScanReportBlock(const ControlUnitIdentification& id, const FaultRecordView* faults,
                           const std::filesystem::path& programDir, FaultReportLines& report);

}  // namespace hd
