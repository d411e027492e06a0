#pragma once
// A simulated vehicle: the control units on its K-line and CAN bus, the old
// unit that answers with blink codes, and faults to inject into the interface.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/blink_code_unit.h"
#include "sim/can_node.h"
#include "sim/kline_unit.h"
#include "sim/request_log.h"

namespace hd::sim {

// Faults of the interface itself, for tests of the program's error paths.
struct InterfaceFaults {
    std::set<unsigned> corruptReports;  // indexes (from 0) of reports sent with a bad checksum
    std::optional<unsigned> silentAfterReports;  // the interface goes dead after this many reports
    std::set<unsigned> dropEchoes;  // indexes (from 0) of relayed K-line bytes sent without echo
    // Every echo comes this much later, as behind a chip left at a long latency timer.
    std::chrono::milliseconds echoDelay{0};
};

struct Vehicle {
    std::string name;
    std::vector<std::unique_ptr<KLineUnit>> kLineUnits;
    std::vector<std::unique_ptr<CanNode>> canNodes;
    std::optional<BlinkCodeUnit> blinkCodeUnit;
    InterfaceFaults interfaceFaults;
    // Every request its units received.
    std::shared_ptr<RequestLog> requests = std::make_shared<RequestLog>();

    KLineUnit* kLineUnit(uint8_t address) const;
};

// Why a profile could not be read, in parts a message can be made of in the
// program's own language.
struct ProfileFault {
    enum class Kind {
        None,
        CannotOpen,  // no such file, a folder, no permission
        Syntax,      // not valid JSON
        MissingKey,  // a key the profile needs is absent
        WrongValue,  // a key holds a value of the wrong kind or out of its range
    };
    Kind kind = Kind::None;
    int openError = 0;            // CannotOpen: the errno of opening, EISDIR for a folder
    size_t line = 0, column = 0;  // Syntax: where the parser stopped, from 1
    std::string key;              // MissingKey, WrongValue: the key as the checks name it
    std::string detail;           // the parser's or the check's own (English) text
};

struct ProfileResult {
    std::unique_ptr<Vehicle> vehicle;  // null when the profile could not be read
    std::string error;                 // in English, for the simulator's own messages
    ProfileFault fault;
};

// Reads a vehicle profile (JSON, described in sim/PROFILE.md).
ProfileResult loadVehicleProfile(const std::string& path);
// The text of a profile file; nothing when it cannot be read.
std::optional<std::string> readVehicleProfileText(const std::string& path);
ProfileResult parseVehicleProfile(const std::string& jsonText);

}  // namespace hd::sim
