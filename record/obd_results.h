#pragma once
// What a generic OBD-II session has found: the way the car answered on, and
// the results of the last request of each kind.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/obd/obd_results.h"
#include "data/obd/obd_test_results.h"

namespace hd {

// The way detection found and what it tried.
struct ObdConnection {
    uint8_t protocol = 0;  // 0 none, 1 CAN, 2 ISO 9141-2, 3 ISO 14230-4 (as the link numbers them)
    std::string protocolName;  // as a person reads it
    // The units that answered: CAN response identifiers or K-line addresses.
    std::vector<uint32_t> units;
    std::optional<std::array<uint8_t, 2>> keyBytes;  // the K-line wake-up's
    std::vector<std::string> attempts;               // one line per way tried
    bool onCan() const { return protocol == 1; }
};

struct ObdResults {
    ObdConnection connection;
    // Why the last request gave nothing (EvObdFailed), in Polish.
    std::string failure;
    // Read once per connection, when first needed: a live reading asks only
    // for what a unit listed.
    obd::UnitResults<obd::SupportedIds> supportedPids;
    obd::UnitResults<std::vector<obd::PidReading>> values;
    obd::UnitResults<obd::UnitCodes> codes;
    obd::UnitResults<obd::CodesCleared> cleared;
    obd::UnitResults<obd::FreezeFrame> freezeFrame;
    obd::UnitResults<obd::Readiness> readiness;
    obd::UnitResults<obd::VehicleInfo> vehicleInfo;
    obd::UnitResults<std::vector<obd::TestResult>> testResults;
};

}  // namespace hd
