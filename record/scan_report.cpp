/*
 * Appends one unit's identification and faults to a growing report, block by block, in the order
 * the caller gives.
 */
#include "record/scan_report.h"

namespace hd {
namespace {

constexpr size_t kSeparatorWidth = 108;

}  // namespace

void appendScanReportBlock(const ControlUnitIdentification& id, const FaultRecordView* faults,
                           const std::filesystem::path& programDir, FaultReportLines& report) {
    // The blank line only separates blocks, so the first block starts directly with its asterisks.
    if (!report.empty()) report.emplace_back();
    report.emplace_back(kSeparatorWidth, '*');
    report.emplace_back("Sterownik:");
    report.push_back(id.partNumber + ", " + id.componentText);
    report.push_back("Kodowanie - " + id.coding + ", WSC - " + id.workshopCode);
    report.emplace_back();
    if (faults)
        composeFaultList(*faults, programDir, report, false);
    else
        report.emplace_back("Nie udało się odczytać kodów błędów dla tego sterownika.");
}

}  // namespace hd
