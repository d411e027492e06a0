/*
 * Turns the "obdUnits" and "obdLine" parts of a vehicle profile into an ObdProfile. Each unit
 * object is checked key by key through ProfileEntry and becomes an ObdUnitSetup: addressing and
 * wire faults stay in the setup, while the data and service faults go into a SimObdUnitConfig that
 * is moved into the unit's SimObdUnit responder. The line then decides where all units go: to
 * canUnits with distinct response identifiers, or behind one K-line setup with protocol, key bytes
 * and distinct addresses.
 */
#include "sim/obd_profile.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <utility>

#include "sim/obd_responder.h"
#include "sim/profile_entry.h"

namespace hd::sim {
namespace {

using nlohmann::json;

// The only response identifiers a unit may take: 0x7E8 to 0x7EF.
constexpr uint32_t kFirstResponseIdentifier = 0x7E8;
constexpr uint32_t kLastResponseIdentifier = 0x7EF;

// Names a readiness monitor in the profile and gives its bit within the readiness byte it belongs
// to.
struct MonitorBit {
    const char* name;
    uint8_t bit;
};

// The readiness monitors by their bit in PID 01 byte B (continuous) and
// byte C, whose meaning depends on the engine.
constexpr MonitorBit kContinuousMonitors[] = {{"misfire", 0}, {"fuelSystem", 1}, {"components", 2}};
constexpr MonitorBit kSparkMonitors[] = {
    {"catalyst", 0},      {"heatedCatalyst", 1}, {"evaporativeSystem", 2},  {"secondaryAir", 3},
    {"acRefrigerant", 4}, {"oxygenSensor", 5},   {"oxygenSensorHeater", 6}, {"egr", 7}};
// Bits 2 and 4 have no name here, so a profile cannot set them for a compression-ignition engine.
constexpr MonitorBit kCompressionMonitors[] = {{"nmhcCatalyst", 0},      {"noxAftertreatment", 1},
                                               {"boostPressure", 3},     {"exhaustGasSensor", 5},
                                               {"particulateFilter", 6}, {"egr", 7}};

// "P0301": the letter (P, C, B, U) in the top two bits, then 0-3 and three
// hexadecimal digits.
uint16_t troubleCode(const ProfileEntry& entry) {
    const std::string text = entry.text();
    constexpr std::string_view kLetters = "PCBU";
    const size_t letter = text.empty() ? std::string_view::npos : kLetters.find(text[0]);
    unsigned digits = 0;
    // Parsing starts after the letter; min keeps the start inside the text when it is empty.
    const auto parsed = std::from_chars(text.data() + std::min<size_t>(text.size(), 1),
                                        text.data() + text.size(), digits, 16);
    // Exactly four hex digits are required, and values above 0x3FFF are refused because they would
    // spill into the letter bits, as "P4000" would.
    if (text.size() != 5 || letter == std::string_view::npos || parsed.ec != std::errc() ||
        parsed.ptr != text.data() + text.size() || digits > 0x3FFF)
        entry.fail("must be a code such as \"P0301\"");
    // "P0301" gives 0x0301; "C1234" gives 1 << 14 | 0x1234 = 0x5234.
    return static_cast<uint16_t>(letter << 14 | digits);
}

std::vector<uint16_t> troubleCodes(const ProfileEntry& unit, const char* key) {
    std::vector<uint16_t> codes;
    for (const ProfileEntry& code : unit.list(key))
        codes.push_back(troubleCode(code));
    return codes;
}

// A text of printable ASCII, at most `most` characters.
std::string asciiText(const ProfileEntry& entry, size_t most) {
    const std::string text = entry.text();
    // Only 0x20 to 0x7E pass, and `most` counts bytes.
    const bool printable =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable || text.size() > most)
        entry.fail("must be at most " + std::to_string(most) + " printable ASCII characters");
    return text;
}

// A PID's data: hexadecimal bytes ("28"), a moving raw value {"min", "max",
// "period", "bytes": 1 or 2}, or a list of such parts.
ObdPidValue pidValue(const ProfileEntry& entry) {
    ObdPidValue value;
    const auto addPart = [&value](const ProfileEntry& part) {
        // A string part adds one fixed one-byte part per hex byte: min and max are both that byte
        // and the period is 0.
        if (part.value().is_string()) {
            for (const uint8_t byte : part.hexBytes())
                value.push_back({{byte, byte, 0}, 1});
            return;
        }
        const auto width = static_cast<uint8_t>(part.number("bytes", 2, 1));
        // A width of 0 is refused; 2 lets the moving value reach 0xFFFF, and any other width is
        // capped at 0xFF.
        if (width == 0) part["bytes"].fail("must be 1 or 2");
        value.push_back({part.moving(width == 2 ? 0xFFFF : 0xFF), width});
    };
    if (entry.value().is_array()) {
        for (const ProfileEntry& part : entry.items())
            addPart(part);
    } else {
        addPart(entry);
    }
    // An empty list or an empty hex string leaves no part to send.
    if (value.empty()) entry.fail("must hold at least one byte");
    return value;
}

// {"0C": value, ...}: the keys are PIDs or modes, one hexadecimal byte each.
template <class Read>
void readByteKeys(const ProfileEntry& map, Read read) {
    if (!map.value().is_object()) map.fail("must map hexadecimal bytes (\"0C\") to values");
    for (const auto& [key, value] : map.value().items()) {
        // The path gets the key appended, so errors read like "obdUnits[0].pids.0C: ...".
        const ProfileEntry entry(value, map.path() + "." + key);
        const auto byte = kwp2000::parseHexBytes(key);
        // "0C0D" parses but holds two bytes, so it is refused as a key.
        if (!byte || byte->size() != 1) entry.fail("is not one hexadecimal byte such as \"0C\"");
        read((*byte)[0], entry);
    }
}

std::map<uint8_t, ObdPidValue> livePids(const ProfileEntry& map) {
    std::map<uint8_t, ObdPidValue> pids;
    readByteKeys(map, [&pids](uint8_t pid, const ProfileEntry& entry) {
        // The unit computes the bitmaps and the readiness from the rest.
        if (pid % 0x20 == 0 || pid == 0x01 || pid == 0x41) entry.fail("is given by the unit");
        pids[pid] = pidValue(entry);
    });
    return pids;
}

ObdFreezeFrame freezeFrame(const ProfileEntry& entry) {
    ObdFreezeFrame frame;
    frame.code = troubleCode(entry["code"]);
    if (!entry.has("pids")) return frame;
    readByteKeys(entry["pids"], [&frame](uint8_t pid, const ProfileEntry& value) {
        // PID 02 is written from the frame's code; values are stored as fixed bytes, not moving
        // ones.
        if (pid % 0x20 == 0 || pid == 0x02) value.fail("is given by the unit");
        frame.pids[pid] = value.hexBytes();
    });
    return frame;
}

std::optional<uint8_t> monitorBit(const std::string& name, std::span<const MonitorBit> table) {
    for (const MonitorBit& monitor : table)
        if (name == monitor.name) return monitor.bit;
    return std::nullopt;
}

// {"supported": [names], "incomplete": [names]}: an incomplete monitor must be
// supported.
ObdReadiness readiness(const ProfileEntry& entry, ObdEngine engine) {
    // The continuous table is shared, while byte C's names depend on the engine; "egr" exists in
    // both tables at bit 7.
    const std::span<const MonitorBit> others =
        engine == ObdEngine::Spark ? std::span<const MonitorBit>(kSparkMonitors)
                                   : std::span<const MonitorBit>(kCompressionMonitors);
    const auto mark = [&](const char* key, uint8_t& continuous, uint8_t& other) {
        for (const ProfileEntry& item : entry.list(key)) {
            const std::string name = item.text();
            // A name is looked up in the continuous table first.
            if (const auto bit = monitorBit(name, kContinuousMonitors)) {
                continuous |= static_cast<uint8_t>(1u << *bit);
            } else if (const auto otherBit = monitorBit(name, others)) {
                other |= static_cast<uint8_t>(1u << *otherBit);
            } else {
                item.fail("is not a readiness monitor of this engine");
            }
        }
    };
    ObdReadiness r;
    mark("supported", r.continuous, r.other);
    mark("incomplete", r.continuousIncomplete, r.otherIncomplete);
    // With "supported": ["catalyst"] and "incomplete": ["egr"] on a spark engine, otherIncomplete
    // is 0x80 and other is 0x01, so 0x80 & ~0x01 is nonzero and the entry fails.
    if ((r.continuousIncomplete & ~r.continuous) != 0 || (r.otherIncomplete & ~r.other) != 0)
        entry["incomplete"].fail("lists a monitor that is not supported");
    return r;
}

ObdMonitorTest monitorTest(const ProfileEntry& entry) {
    ObdMonitorTest test;
    test.monitor = entry["monitor"].hexByte();
    // The unit builds the OBDMID bitmaps from the monitors of its tests.
    if (test.monitor % 0x20 == 0) entry["monitor"].fail("is given by the unit");
    test.test = entry["test"].hexByte();
    test.unitScaling = entry["unitScaling"].hexByte();
    test.value = static_cast<uint16_t>(entry["value"].number(0xFFFF));
    test.min = static_cast<uint16_t>(entry["min"].number(0xFFFF));
    test.max = static_cast<uint16_t>(entry["max"].number(0xFFFF));
    return test;
}

std::set<uint8_t> modes(const ProfileEntry& list) {
    std::set<uint8_t> result;
    // A set, so a repeated mode is kept once.
    for (const ProfileEntry& mode : list.items())
        result.insert(mode.hexByte());
    return result;
}

std::optional<unsigned> frameIndex(const ProfileEntry& inject, const char* key) {
    if (!inject.has(key)) return std::nullopt;
    // Absent means no fault; these indexes count consecutive frames from 1.
    const unsigned index = inject[key].number(0xFFF);
    if (index == 0) inject[key].fail("counts from 1");
    return index;
}

void readInjections(const ProfileEntry& inject, ObdServiceFaults& service, ObdWireFaults& wire) {
    if (!inject.value().is_object()) inject.fail("must be an object");
    if (inject.has("noAnswer")) {
        const ProfileEntry noAnswer = inject["noAnswer"];
        // true or false silences every mode; a list silences only those modes.
        if (noAnswer.value().is_boolean()) {
            service.silent = noAnswer.flag();
        } else {
            service.silentModes = modes(noAnswer);
        }
    }
    if (inject.has("pending")) {
        const ProfileEntry pending = inject["pending"];
        service.pendingCount = pending["count"].number(100);
        service.pendingDelay = std::chrono::milliseconds(pending.number("delayMs", 4900, 1000));
        if (pending.has("modes")) service.pendingModes = modes(pending["modes"]);
    }
    if (inject.has("refuse")) {
        // Maps a mode to the negative response code sent in place of any answer to it.
        readByteKeys(inject["refuse"], [&service](uint8_t mode, const ProfileEntry& code) {
            service.refusals[mode] = code.hexByte();
        });
    }
    if (inject.has("answerDelayMs"))
        service.answerDelay = std::chrono::milliseconds(inject["answerDelayMs"].number(60000));
    wire.lostConsecutiveFrame = frameIndex(inject, "lostConsecutiveFrame");
    wire.repeatedConsecutiveFrame = frameIndex(inject, "repeatedConsecutiveFrame");
    wire.wrongSequenceNumberAt = frameIndex(inject, "wrongSequenceNumberAt");
    wire.flowControlWaits = inject.number("flowControlWaits", 100, 0);
    wire.flowControlOverflow = inject.flag("flowControlOverflow", false);
    // Unlike the frame indexes, these count messages from 0, matching the post-incremented
    // messagesSent_ in the K-line unit.
    for (const ProfileEntry& index : inject.list("badChecksums"))
        wire.badChecksums.insert(index.number(0xFFFF));
}

SimObdUnitConfig unitConfig(const ProfileEntry& unit) {
    SimObdUnitConfig config;
    if (unit.has("name")) {
        config.name = asciiText(unit["name"], 20);
        const size_t dash = config.name.find('-');
        // The dash must sit at 1 to 4, with at most 15 characters after it. "ECM-EngineControl"
        // has the dash at 3 and 17 - 3 = 14 ≤ 16, which fits ecuName's 4 + "-" + 15 layout.
        if (dash == std::string::npos || dash == 0 || dash > 4 || config.name.size() - dash > 16)
            unit["name"].fail(
                "must be an acronym of up to 4 characters, \"-\" and a name of up to 15");
    }
    if (unit.has("engine")) {
        const std::string engine = unit["engine"].text();
        if (engine != "spark" && engine != "compression")
            unit["engine"].fail("must be \"spark\" or \"compression\"");
        config.engine = engine == "spark" ? ObdEngine::Spark : ObdEngine::Compression;
    }
    if (unit.has("vin")) {
        config.vin = asciiText(unit["vin"], 17);
        // asciiText allows up to 17 characters; a VIN must have exactly 17.
        if (config.vin.size() != 17) unit["vin"].fail("must have 17 characters");
    }
    for (const ProfileEntry& id : unit.list("calibrationIds"))
        config.calibrationIds.push_back(asciiText(id, 16));
    for (const ProfileEntry& cvn : unit.list("cvns")) {
        const auto bytes = cvn.hexBytes();
        if (bytes.size() != 4) cvn.fail("must be four hexadecimal bytes");
        // Big-endian: bytes 12 34 56 78 give 0x12345678.
        config.cvns.push_back(uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 |
                              uint32_t{bytes[2]} << 8 | bytes[3]);
    }
    for (const ProfileEntry& counter : unit.list("inUsePerformance"))
        config.inUsePerformance.push_back(static_cast<uint16_t>(counter.number(0xFFFF)));
    if (unit.has("pids")) config.pids = livePids(unit["pids"]);
    config.storedCodes = troubleCodes(unit, "storedCodes");
    config.pendingCodes = troubleCodes(unit, "pendingCodes");
    config.permanentCodes = troubleCodes(unit, "permanentCodes");
    if (unit.has("freezeFrame")) config.freezeFrame = freezeFrame(unit["freezeFrame"]);
    // The engine is read above first, because it picks which byte-C names are valid.
    if (unit.has("readiness")) config.readiness = readiness(unit["readiness"], config.engine);
    for (const ProfileEntry& test : unit.list("monitorTests"))
        config.monitorTests.push_back(monitorTest(test));
    // A running engine makes mode 04 answer with conditions not correct.
    config.engineRunning = unit.flag("engineRunning", false);
    return config;
}

// "7E8": the unit's response identifier, 7E8 to 7EF.
uint32_t responseIdentifier(const ProfileEntry& entry) {
    const std::string text = entry.text();
    uint32_t identifier = 0;
    // Base 16 accepts "7e8" as well as "7E8"; "7F0" parses but falls outside the range.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), identifier, 16);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() ||
        identifier < kFirstResponseIdentifier || identifier > kLastResponseIdentifier)
        entry.fail("must be a response identifier from \"7E8\" to \"7EF\"");
    return identifier;
}

ObdUnitSetup unitSetup(const ProfileEntry& unit) {
    if (!unit.value().is_object()) unit.fail("must be an object");
    ObdUnitSetup setup;
    if (unit.has("canId")) setup.canResponseIdentifier = responseIdentifier(unit["canId"]);
    if (unit.has("kLineAddress")) setup.kLineAddress = unit["kLineAddress"].hexByte();
    SimObdUnitConfig config = unitConfig(unit);
    // Injections are read before config is moved into the responder below, since the service
    // faults go into config.inject.
    if (unit.has("inject")) readInjections(unit["inject"], config.inject, setup.wire);
    setup.responder = std::make_shared<SimObdUnit>(std::move(config));
    return setup;
}

}  // namespace

ObdProfile obdProfileFrom(const json& profile) {
    ObdProfile result;
    std::vector<ObdUnitSetup> units;
    // Without "obdUnits" the profile has no OBD units.
    if (profile.contains("obdUnits"))
        for (const ProfileEntry& unit : ProfileEntry(profile.at("obdUnits"), "obdUnits").items())
            units.push_back(unitSetup(unit));
    const std::string line =
        profile.contains("obdLine") ? ProfileEntry(profile.at("obdLine"), "obdLine").text() : "can";
    if (line == "can") {
        std::set<uint32_t> identifiers;
        // The duplicate check runs after every unit has been parsed, so errors inside a unit are
        // reported first; on CAN the K-line addresses are not checked.
        for (const ObdUnitSetup& unit : units)
            if (!identifiers.insert(unit.canResponseIdentifier).second)
                throw std::invalid_argument("obdUnits: two units with one canId");
        result.canUnits = std::move(units);
        return result;
    }
    ObdKLineSetup kLine;
    if (line == "iso9141") {
        kLine.protocol = ObdKLineProtocol::Iso9141;
        // These defaults apply until "obdKeyBytes" overrides them below.
        kLine.keyBytes = {0x08, 0x08};
    } else if (line == "iso14230") {
        kLine.protocol = ObdKLineProtocol::Iso14230;
        kLine.keyBytes = {0xE9, 0x8F};
    } else {
        throw std::invalid_argument("obdLine: must be \"can\", \"iso9141\" or \"iso14230\"");
    }
    if (profile.contains("obdKeyBytes")) {
        const ProfileEntry entry(profile.at("obdKeyBytes"), "obdKeyBytes");
        const auto keys = entry.hexBytes();
        if (keys.size() != 2) entry.fail("must be two bytes");
        kLine.keyBytes = {keys[0], keys[1]};
    }
    // On the K-line the CAN identifiers are not checked, but each unit needs its own address,
    // since answers carry it.
    std::set<uint8_t> addresses;
    for (const ObdUnitSetup& unit : units)
        if (!addresses.insert(unit.kLineAddress).second)
            throw std::invalid_argument("obdUnits: two units with one kLineAddress");
    kLine.units = std::move(units);
    // A K-line profile with no units leaves both canUnits and kLine empty.
    if (!kLine.units.empty()) result.kLine = std::move(kLine);
    return result;
}

}  // namespace hd::sim
