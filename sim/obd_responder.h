#pragma once
// A simulated engine or gearbox unit that answers generic OBD-II (SAE J1979):
// live data, freeze frame, stored, pending and permanent codes, clearing,
// on-board monitor results and vehicle information, with the injected
// misbehaviour of the services a profile asks for.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/port/clock.h"
#include "sim/kw1281_unit_config.h"
#include "sim/obd_unit.h"

namespace hd::sim {

enum class ObdEngine : uint8_t { Spark, Compression };

// A piece of a PID's data: one or two bytes (big-endian) of a fixed or moving
// raw value.
struct ObdValuePart {
    MovingValue value;
    uint8_t width = 1;
};
using ObdPidValue = std::vector<ObdValuePart>;

// The readiness monitors as bits of PID 01 bytes B (the continuous ones,
// bits 0-2) and C (the others, whose meaning depends on the engine). An
// incomplete monitor has its bit in the matching "incomplete" mask.
struct ObdReadiness {
    uint8_t continuous = 0;
    uint8_t continuousIncomplete = 0;
    uint8_t other = 0;
    uint8_t otherIncomplete = 0;
};

struct ObdFreezeFrame {
    uint16_t code = 0;                             // the code that stored it
    std::map<uint8_t, std::vector<uint8_t>> pids;  // mode 01 PIDs with their stored data
};

// One on-board monitor test (mode 06 on CAN).
struct ObdMonitorTest {
    uint8_t monitor = 0;      // OBDMID
    uint8_t test = 0;         // TID
    uint8_t unitScaling = 0;  // UASID
    uint16_t value = 0, min = 0, max = 0;
};

// Misbehaviour of the services, for the tester's error paths.
struct ObdServiceFaults {
    bool silent = false;            // answers nothing
    std::set<uint8_t> silentModes;  // answers nothing to these modes
    // "Response pending" (7F mode 78) this many times before the answer, to
    // the modes listed (all when none is), each after pendingDelay.
    unsigned pendingCount = 0;
    std::set<uint8_t> pendingModes;
    ProtocolDuration pendingDelay = std::chrono::milliseconds(1000);
    std::map<uint8_t, uint8_t> refusals;          // mode -> the negative response code it gets
    std::optional<ProtocolDuration> answerDelay;  // in place of the unit's own answer time
};

struct SimObdUnitConfig {
    std::string name;  // mode 09 ECU name, "ECM-EngineControl"
    ObdEngine engine = ObdEngine::Spark;
    std::string vin;
    std::vector<std::string> calibrationIds;
    std::vector<uint32_t> cvns;
    std::vector<uint16_t> inUsePerformance;  // the counters of mode 09 08 (spark) or 0B
    std::map<uint8_t, ObdPidValue> pids;     // mode 01 beside the computed 00/20/.., 01, 41
    std::vector<uint16_t> storedCodes, pendingCodes, permanentCodes;  // two bytes each
    std::optional<ObdFreezeFrame> freezeFrame;
    ObdReadiness readiness;
    std::vector<ObdMonitorTest> monitorTests;
    bool engineRunning = false;  // the unit refuses to clear codes (7F 04 22)
    ObdServiceFaults inject;
};

class SimObdUnit final : public ObdResponder {
public:
    explicit SimObdUnit(SimObdUnitConfig config);
    // A functional request: the unit keeps silent about what it does not support.
    std::vector<TimedMessage> answer(std::span<const uint8_t> request, ObdLine line) override;
    // A request to this unit alone: it says what it does not support (7F).
    std::vector<TimedMessage> answerPhysical(std::span<const uint8_t> request,
                                             ObdLine line) override;

private:
    // The messages of an answer, or the negative response code that refuses it.
    struct Content {
        std::vector<std::vector<uint8_t>> messages;
        uint8_t refusal = 0;
    };
    std::vector<TimedMessage> respond(std::span<const uint8_t> request, ObdLine line,
                                      bool physical);
    Content content(std::span<const uint8_t> request, ObdLine line);
    Content currentData(std::span<const uint8_t> pids, ObdLine line) const;
    Content freezeFrameData(std::span<const uint8_t> request, ObdLine line) const;
    Content codes(uint8_t mode, const std::vector<uint16_t>& codes, ObdLine line) const;
    Content clearCodes();
    Content monitorResults(std::span<const uint8_t> monitors) const;
    Content vehicleInformation(uint8_t infoType, ObdLine line) const;
    std::set<uint8_t> supportedPids() const;
    std::optional<std::vector<uint8_t>> pidData(uint8_t pid) const;
    std::vector<uint8_t> readiness(bool thisDriveCycle) const;
    std::vector<TimedMessage> timed(uint8_t mode, std::vector<std::vector<uint8_t>> messages,
                                    ObdLine line);
    ProtocolDuration answerTime(ObdLine line);

    SimObdUnitConfig config_;
    unsigned messagesTimed_ = 0;
};

}  // namespace hd::sim
