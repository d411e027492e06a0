// scan: probes control units one after the other, CAN first, two tries per
// link, as the vehicle scan screen does; with --faults the autotest, which
// also reads the fault memory of each unit found and builds the report.

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "data/control_unit_catalogue.h"
#include "data/fault_texts.h"
#include "link/connection.h"
#include "link/port/clock.h"
#include "record/scan_report.h"
#include "tools/cli/command_context.h"
#include "tools/cli/fault_reading.h"

namespace hd::cli {
namespace {

constexpr int kTriesPerLink = 2;
constexpr auto kPauseAfterTry = std::chrono::milliseconds(300);

std::vector<uint8_t> addressesToProbe(const CommandLine& line) {
    std::vector<uint8_t> addresses;
    for (const std::string& text : line.arguments)
        addresses.push_back(parseAddress(text));
    if (!addresses.empty()) return addresses;
    for (const ControlUnitEntry& entry : controlUnitEntries())
        if (entry.address != 0x00) addresses.push_back(entry.address);
    return addresses;
}

// Two tries over CAN, then two over the K-line; true when the unit answered.
bool probe(SessionDriver& driver, uint8_t address) {
    uint8_t link = line_kind::Can;
    for (int round = 0; round < 2; ++round) {
        for (int attempt = 0; attempt < kTriesPerLink; ++attempt) {
            if (driver.attempt(address, link) == SessionDriver::Attempt::Connected) return true;
            std::this_thread::sleep_for(clock::toReal(kPauseAfterTry));
        }
        link = link == line_kind::Can ? line_kind::KLine : line_kind::Can;
    }
    return false;
}

// The unit's block of the report. A unit lost while its faults are read has
// its block too, saying they could not be read, and the loss goes on to the
// caller.
void appendFaultBlock(SessionDriver& driver, const std::filesystem::path& programDir,
                      FaultReportLines& report) {
    std::optional<FaultReading> reading;
    std::exception_ptr lost;
    try {
        reading = readFaults(driver);
    } catch (const CommandFailure&) {
        lost = std::current_exception();
    }
    const FaultRecordView faults = reading ? reading->faults.view() : FaultRecordView{};
    appendScanReportBlock(driver.identification(), reading ? &faults : nullptr, programDir, report);
    if (lost) std::rethrow_exception(lost);
}

}  // namespace

ExitStatus scanCommand(CommandContext& c) {
    const std::vector<uint8_t> addresses = addressesToProbe(c.line);
    const bool autotest = c.line.has("--faults");
    SessionDriver& d = c.driver;
    d.openInterface();

    ExitStatus status = ExitDone;
    FaultReportLines report;
    nlohmann::json& units = c.out.document()["units"] = nlohmann::json::array();
    for (const uint8_t address : addresses) {
        nlohmann::json unit{{"address", addressText(address)}, {"found", false}};
        try {
            if (probe(d, address)) {
                unit["found"] = true;
                unit["protocol"] = protocolName(d.protocol());
                if (autotest) appendFaultBlock(d, c.programDir, report);
                leaveUnit(d, idleRequest(d));
            }
        } catch (const CommandFailure& failure) {
            // A unit lost or an interface gone: the scan goes on with the next unit.
            Output::error(failure.what());
            if (failure.status() == ExitInterfaceFailed) status = ExitInterfaceFailed;
            d.endSession();
        }
        c.out.line(addressText(address) + " - " + std::string(controlUnitName(address)) + ": " +
                   (unit["found"] ? "jest" : "brak"));
        units.push_back(std::move(unit));
    }
    if (autotest) {
        c.out.document()["report"] = report;
        for (const std::string& line : report)
            c.out.line(line);
    }
    return status;
}

}  // namespace hd::cli
