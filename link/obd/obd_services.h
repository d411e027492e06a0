#pragma once
// The services of SAE J1979 over whichever link the car answered on. Every
// service asks all units (functional requests), decodes each unit's answers
// with data/obd and returns what each unit gave beside everything that failed:
// no answer, a refusal with its mode and reason, an answer too short or of
// another mode, a fault of the transport. Nothing that failed counts as read.

#include <cstdint>
#include <span>
#include <vector>

#include "data/obd/obd_answer.h"
#include "data/obd/obd_results.h"
#include "data/obd/obd_test_results.h"
#include "link/obd/obd_link.h"

namespace hd::obd {

ObdFraming framingOf(ObdProtocol protocol);

// The PIDs each unit supports in mode 01, walking 00, 20, 40, ... for as long
// as the last PID of a range says that the next range is there.
UnitResults<SupportedIds> readSupportedPids(ObdLink& link);

// The values of `pids` (mode 01), asked for link.pidsPerRequest() PIDs at a
// time. A PID no unit listed in `supported`, or one the table does not know,
// is refused before anything is sent; a unit gives only the PIDs it listed.
UnitResults<std::vector<PidReading>> readPids(ObdLink& link, std::span<const uint8_t> pids,
                                              const UnitResults<SupportedIds>& supported);

// Mode 02, frame 0: the code that stored it (PID 02), then every PID the unit
// lists for the frame.
UnitResults<FreezeFrame> readFreezeFrame(ObdLink& link);

// The MIL and the code count (01 01), then the stored, pending and permanent codes.
UnitResults<UnitCodes> readTroubleCodes(ObdLink& link);

// Mode 04. A unit that refuses ("warunki niewłaściwe" while the engine runs)
// is an error naming the mode and the reason.
UnitResults<CodesCleared> clearTroubleCodes(ObdLink& link);

// PID 01 from every unit, PID 41 from the units that list it in `supported`.
UnitResults<Readiness> readReadiness(ObdLink& link, const UnitResults<SupportedIds>& supported);

// Mode 09: the InfoTypes each unit lists, then the VIN, CALIDs, CVNs, the
// unit's name and the in-use performance counters it lists.
UnitResults<VehicleInfo> readVehicleInfo(ObdLink& link);

// Mode 06 on CAN: the supported OBDMIDs (06 00, 20, ...), then each one's tests.
// The K-line gives its test results in another form; there this is an error.
UnitResults<std::vector<TestResult>> readTestResults(ObdLink& link);

}  // namespace hd::obd
