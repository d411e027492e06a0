/*
 * Turns one "kw1281Units" entry of a profile into a Kw1281UnitConfig, checking each value as it is
 * read. The small readers (number, byteValue, wordValue, hexBytes, text, list) each accept one
 * kind of JSON value and otherwise call refuse, which throws std::invalid_argument naming the key
 * and the rule broken. movingValue, measuredValues, readInjection and kw1281UnitFromProfile build
 * on them. Keys left out keep the config's defaults, and the first bad value ends the reading.
 */
#include "sim/kw1281_profile.h"

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "sim/kw1281_unit_link.h"

namespace hd::sim {
namespace {

using nlohmann::json;

[[noreturn]] void refuse(const std::string& what, const char* why) {
    throw std::invalid_argument(what + ": " + why);
}

// is_number_unsigned rejects negatives and fractions, and the range is checked on the 64-bit value
// before narrowing, so e.g. 70000 for a byte is refused rather than cut down.
unsigned number(const json& value, const std::string& what, unsigned max) {
    if (!value.is_number_unsigned() || value.get<uint64_t>() > max)
        refuse(what, ("must be a whole number from 0 to " + std::to_string(max)).c_str());
    return value.get<unsigned>();
}

uint8_t byteValue(const json& value, const std::string& what) {
    return static_cast<uint8_t>(number(value, what, 0xFF));
}

uint16_t wordValue(const json& value, const std::string& what) {
    return static_cast<uint16_t>(number(value, what, 0xFFFF));
}

// Bytes written as hexadecimal pairs separated by blanks: "01 8A".
std::vector<uint8_t> hexBytes(const json& value, const std::string& what) {
    if (!value.is_string()) refuse(what, "must be hexadecimal bytes such as \"01 8A\"");
    std::istringstream in(value.get<std::string>());
    std::vector<uint8_t> bytes;
    std::string pair;
    // Reading word by word makes any run of whitespace a separator, and an empty or blank string
    // gives no bytes; each word must be exactly two hex digits, so "1" or "0x1A" is refused.
    while (in >> pair) {
        if (pair.size() != 2 || pair.find_first_not_of("0123456789abcdefABCDEF") != pair.npos)
            refuse(what, "must be hexadecimal bytes such as \"01 8A\"");
        bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

std::string text(const json& unit, const char* key) {
    // A missing key reads as an empty text, so partNumber and component default to blank.
    const json& value = unit.value(key, json(""));
    if (!value.is_string()) refuse(key, "must be a text");
    return value.get<std::string>();
}

const json& list(const json& unit, const char* key) {
    // Static, so the reference returned for a missing key outlives the call; a missing key thus
    // reads as an empty list and its loop adds nothing.
    static const json empty = json::array();
    const json& value = unit.contains(key) ? unit.at(key) : empty;
    if (!value.is_array()) refuse(key, "must be a list");
    return value;
}

MovingValue movingValue(const json& value, const std::string& what) {
    // A plain number is a fixed value with min equal to max and period 0; an object gives a range
    // that, with a period, moves between min and max over time as MovingValue::at computes.
    if (!value.is_object()) {
        const uint16_t fixed = wordValue(value, what);
        return {fixed, fixed, 0};
    }
    MovingValue moving{wordValue(value.at("min"), what + ".min"),
                       wordValue(value.at("max"), what + ".max"), 0};
    if (value.contains("period")) {
        const json& period = value.at("period");
        if (!period.is_number() || period.get<double>() <= 0)
            refuse(what + ".period", "must be a number of seconds above 0");
        moving.periodSeconds = period.get<double>();
    }
    return moving;
}

std::vector<SimMeasuredValue> measuredValues(const json& values, const std::string& what) {
    // More than four values in a group or channel are refused; each value's b may be fixed or
    // moving.
    if (!values.is_array() || values.size() > 4) refuse(what, "must be a list of up to 4 values");
    std::vector<SimMeasuredValue> result;
    for (const json& v : values)
        result.push_back({byteValue(v.at("type"), what + ".type"),
                          byteValue(v.at("a"), what + ".a"), movingValue(v.at("b"), what + ".b")});
    return result;
}

void readInjection(const json& inject, Kw1281Injection& into) {
    if (inject.contains("wrongComplementAt"))
        into.wrongComplementAt =
            number(inject.at("wrongComplementAt"), "wrongComplementAt", 0xFFFF);
    if (inject.contains("silentAfterBlocks"))
        into.silentAfterBlocks =
            number(inject.at("silentAfterBlocks"), "silentAfterBlocks", 0xFFFF);
    // Unlike the other keys, noSync is always assigned, false when absent.
    into.noSync = inject.value("noSync", false);
    if (inject.contains("syncByte")) {
        const auto sync = hexBytes(inject.at("syncByte"), "syncByte");
        if (sync.size() != 1) refuse("syncByte", "must be one byte");
        into.syncByte = sync[0];
    }
    if (inject.contains("garbage")) {
        const json& garbage = inject.at("garbage");
        // Both beforeBlock and bytes are needed; a missing one throws from at() rather than
        // through refuse.
        into.garbageBeforeBlock = number(garbage.at("beforeBlock"), "garbage.beforeBlock", 0xFFFF);
        into.garbage = hexBytes(garbage.at("bytes"), "garbage.bytes");
    }
}

OutputTestsEnd outputTestsEnd(const json& unit) {
    const std::string end = text(unit, "outputTestsEnd");
    if (end == "endCommunication") return OutputTestsEnd::EndCommunication;
    if (end == "acknowledge") return OutputTestsEnd::Acknowledge;
    if (end == "refusal") return OutputTestsEnd::Refusal;
    // refuse never returns, so no value is needed after it.
    refuse("outputTestsEnd", "must be \"endCommunication\", \"acknowledge\" or \"refusal\"");
}

}  // namespace

Kw1281UnitConfig kw1281UnitFromProfile(const json& unit) {
    if (!unit.is_object()) refuse("kw1281Units", "must hold objects");
    Kw1281UnitConfig config;
    const auto address = hexBytes(unit.at("address"), "address");
    if (address.size() != 1 || address[0] > 0x7F) refuse("address", "must be one byte up to 7F");
    config.address = address[0];
    if (unit.contains("keyBytes")) {
        const auto keys = hexBytes(unit.at("keyBytes"), "keyBytes");
        if (keys.size() != 2) refuse("keyBytes", "must be two bytes");
        config.keyBytes = {keys[0], keys[1]};
    }
    if (unit.contains("syncDelayMs")) {
        // Bounded above by number() against kSyncDelayMax and, just below, from beneath by
        // kSyncDelayMin.
        const auto delay = std::chrono::milliseconds(
            number(unit.at("syncDelayMs"), "syncDelayMs", kw1281_timing::kSyncDelayMax.count()));
        if (delay < kw1281_timing::kSyncDelayMin) refuse("syncDelayMs", "must be 80 to 210");
        config.syncDelay = delay;
    }

    config.partNumber = text(unit, "partNumber");
    config.component = text(unit, "component");
    const json& extended = list(unit, "extendedIdentification");
    // Either absent or exactly two entries; each is read with get<std::string>, which throws a
    // json error rather than going through refuse when an entry is not a text.
    if (!extended.empty() && extended.size() != 2)
        refuse("extendedIdentification", "needs two texts");
    for (size_t i = 0; i < extended.size(); ++i)
        config.extendedIdentification[i] = extended[i].get<std::string>();
    if (unit.contains("coding")) config.coding = number(unit.at("coding"), "coding", 0x7FFF);
    // The coding goes out doubled, so one byte holds it only up to 7F; the default width follows
    // that, e.g. coding 0x1234 gives 2 and coding 5 or no coding gives 1, and an explicit 1 with a
    // coding above 7F is refused below.
    config.codingBytes = static_cast<uint8_t>(
        number(unit.value("codingBytes", json(config.coding > 0x7F ? 2u : 1u)), "codingBytes", 2));
    if (config.codingBytes == 0) refuse("codingBytes", "must be 1 or 2");
    if (config.codingBytes == 1 && config.coding > 0x7F) refuse("coding", "needs two bytes");
    for (const json& coding : list(unit, "acceptedCodings"))
        config.acceptedCodings.push_back(
            static_cast<uint16_t>(number(coding, "acceptedCodings", 0x7FFF)));
    config.workshopCode = wordValue(unit.value("workshopCode", json(0u)), "workshopCode");
    config.login = unitLoginFromProfile(unit);

    for (const json& fault : list(unit, "faultCodes"))
        config.faultCodes.push_back({wordValue(fault.at("code"), "faultCodes.code"),
                                     byteValue(fault.at("status"), "faultCodes.status"),
                                     fault.value("present", false)});
    for (const json& group : list(unit, "groups"))
        config.groups.push_back({byteValue(group.at("group"), "groups.group"),
                                 measuredValues(group.at("values"), "groups.values")});
    for (const json& byte : list(unit, "group0"))
        config.group0.push_back(byteValue(byte, "group0"));
    // group0 is either absent or exactly ten bytes, sent whole as the group-0 answer.
    if (!config.group0.empty() && config.group0.size() != 10) refuse("group0", "needs ten bytes");
    config.headerBlocks = unit.value("headerBlocks", false);
    for (const json& element : list(unit, "outputTests"))
        config.outputTests.push_back(wordValue(element, "outputTests"));
    if (unit.contains("outputTestsEnd")) config.outputTestsEnd = outputTestsEnd(unit);
    for (const json& channel : list(unit, "adaptation"))
        config.adaptation.push_back(
            {byteValue(channel.at("channel"), "adaptation.channel"),
             wordValue(channel.at("value"), "adaptation.value"),
             wordValue(channel.value("min", json(0u)), "adaptation.min"),
             wordValue(channel.value("max", json(0xFFFFu)), "adaptation.max"),
             measuredValues(channel.value("values", json::array()), "adaptation.values")});
    for (const json& reading : list(unit, "singleReadings"))
        config.singleReadings.push_back({byteValue(reading.at("channel"), "singleReadings.channel"),
                                         movingValue(reading.at("value"), "singleReadings.value")});
    if (unit.contains("inject")) readInjection(unit.at("inject"), config.inject);
    return config;
}

}  // namespace hd::sim
