/*
 * Builds a simulated Vehicle from a JSON profile: interface faults, an optional blink-code unit,
 * KW1281 and KWP2000 units on the K-line or on CAN, and the OBD units. Every unit is given the
 * vehicle's shared request log. Any exception raised while reading is caught in
 * parseVehicleProfile and turned into a ProfileResult, which carries a null vehicle, an English
 * message and a ProfileFault. The ProfileFault gives a line and column for syntax errors, or a key
 * taken apart from the message text. loadVehicleProfile adds the checks for a folder or an
 * unreadable file and prefixes the path to the message.
 */
#include "sim/vehicle.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "sim/kw1281_profile.h"
#include "sim/kw1281_unit.h"
#include "sim/kwp2000_kline_unit.h"
#include "sim/kwp2000_profile.h"
#include "sim/obd_profile.h"
#include "sim/tp20_node.h"

namespace hd::sim {

using nlohmann::json;

// Linear search that returns the first unit at the address, or null. The readers use it to refuse
// duplicate K-line addresses.
KLineUnit* Vehicle::kLineUnit(uint8_t address) const {
    for (const auto& unit : kLineUnits)
        if (unit->address() == address) return unit.get();
    return nullptr;
}

namespace {

// Negative numbers, fractions and strings are refused, with "what" leading the message so
// valueFault can take it as the key.
unsigned count(const json& value, const char* what) {
    if (!value.is_number_unsigned())
        throw std::invalid_argument(std::string(what) + " must be a count");
    return value.get<unsigned>();
}

// Each entry must be from 0 to 9999, so 10000 is refused.
std::vector<uint16_t> blinkCodes(const json& list, const char* what) {
    std::vector<uint16_t> codes;
    for (const json& code : list) {
        const unsigned value = count(code, what);
        if (value > 9999)
            throw std::invalid_argument(std::string(what) +
                                        ": a blink code has four decimal digits");
        codes.push_back(static_cast<uint16_t>(value));
    }
    return codes;
}

// Keys that are absent keep the defaults. Indexes go into sets, so a repeated index counts once.
void readInterfaceFaults(const json& faults, InterfaceFaults& into) {
    for (const json& index : faults.value("corruptReports", json::array()))
        into.corruptReports.insert(count(index, "corruptReports"));
    if (faults.contains("silentAfterReports"))
        into.silentAfterReports = count(faults.at("silentAfterReports"), "silentAfterReports");
    for (const json& index : faults.value("dropEchoes", json::array()))
        into.dropEchoes.insert(count(index, "dropEchoes"));
    if (faults.contains("echoDelayMs"))
        into.echoDelay = std::chrono::milliseconds(count(faults.at("echoDelayMs"), "echoDelayMs"));
}

// A duplicate is found against every K-line unit added so far, including those from earlier
// entries in the list.
void readKw1281Units(const json& units, Vehicle& into) {
    if (!units.is_array()) throw std::invalid_argument("kw1281Units must be a list");
    for (const json& unit : units) {
        auto config = kw1281UnitFromProfile(unit);
        if (into.kLineUnit(config.address))
            throw std::invalid_argument("two K-line units at one address");
        into.kLineUnits.push_back(std::make_unique<Kw1281Unit>(std::move(config), into.requests));
    }
}

void readKwp2000Units(const json& units, Vehicle& into) {
    if (!units.is_array()) throw std::invalid_argument("kwp2000Units must be a list");
    for (const json& unit : units) {
        auto config = kwp2000UnitFromProfile(unit);
        // Units on CAN go to canNodes without any address check. Only K-line units must have
        // distinct addresses, including across the KW1281 list read before.
        if (config.onCan) {
            into.canNodes.push_back(std::make_unique<Tp20Node>(std::move(config), into.requests));
            continue;
        }
        if (into.kLineUnit(config.address))
            throw std::invalid_argument("two K-line units at one address");
        into.kLineUnits.push_back(
            std::make_unique<Kwp2000KLineUnit>(std::move(config), into.requests));
    }
}

// nlohmann's texts start with a tag such as "[json.exception.type_error.302] ".
std::string withoutTag(const char* text) {
    // If the tag has no closing "] ", the text is returned unchanged.
    std::string_view view(text);
    if (view.starts_with("[json.exception.")) {
        const size_t end = view.find("] ");
        if (end != std::string_view::npos) view.remove_prefix(end + 2);
    }
    return std::string(view);
}

ProfileFault syntaxFault(const std::string& text, const json::parse_error& e) {
    ProfileFault fault;
    fault.kind = ProfileFault::Kind::Syntax;
    fault.line = fault.column = 1;
    // e.byte counts from 1 and may stand one past the end of the text.
    const size_t end = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++fault.line;
            fault.column = 1;
        } else {
            ++fault.column;
        }
    }
    fault.detail = withoutTag(e.what());
    // What comes after "parse error at line L, column C: " is the reason.
    if (const size_t colon = fault.detail.find(": "); colon != std::string::npos)
        fault.detail.erase(0, colon + 2);
    return fault;
}

// The profile's checks say "KEY: why" (or "KEY must ...", "PATH: needs the key
// KEY", "KEY: missing"); nlohmann says "key 'KEY' not found" for a key read
// with at().
ProfileFault valueFault(const std::exception& e) {
    // Starts as WrongValue with the whole untagged message as detail. The key and kind are then
    // refined from the message's shape.
    ProfileFault fault;
    fault.kind = ProfileFault::Kind::WrongValue;
    fault.detail = withoutTag(e.what());
    const std::string& text = fault.detail;
    // For "key 'name' not found", the key is the text between the quotes, from index 5 up to the
    // closing quote.
    if (dynamic_cast<const json::out_of_range*>(&e) && text.starts_with("key '")) {
        fault.kind = ProfileFault::Kind::MissingKey;
        fault.key = text.substr(5, text.find('\'', 5) - 5);
        return fault;
    }
    // Other nlohmann errors, such as type errors, keep no key.
    if (dynamic_cast<const json::exception*>(&e)) return fault;
    // Whichever separator comes first decides the split. For "sevenDigitLogin.code: must be a
    // whole number from 1 to 5000000", the colon comes first, giving key "sevenDigitLogin.code"
    // and detail "must be …". For "kw1281Units must be a list", there is no colon, giving key
    // "kw1281Units" and detail "must be a list".
    const size_t colon = text.find(": ");
    const size_t must = text.find(" must ");
    if (colon != std::string::npos && (must == std::string::npos || colon < must)) {
        fault.key = text.substr(0, colon);
        fault.detail = text.substr(colon + 2);
    } else if (must != std::string::npos) {
        fault.key = text.substr(0, must);
        fault.detail = text.substr(must + 1);
    }
    // A message such as "a: needs the key b" becomes MissingKey with key "a.b".
    constexpr std::string_view kNeeds = "needs the key ";
    if (fault.detail.starts_with(kNeeds)) {
        fault.kind = ProfileFault::Kind::MissingKey;
        fault.key += "." + fault.detail.substr(kNeeds.size());
    } else if (fault.detail == "missing") {
        fault.kind = ProfileFault::Kind::MissingKey;
    }
    return fault;
}

}  // namespace

// The vehicle is moved into the result only after every part has been read, so any exception
// leaves result.vehicle null. parse_error is caught before std::exception because it derives from
// it. A non-object profile gives a WrongValue with no key, since its message has neither
// separator.
ProfileResult parseVehicleProfile(const std::string& jsonText) {
    ProfileResult result;
    try {
        const json profile = json::parse(jsonText);
        if (!profile.is_object()) throw std::invalid_argument("the profile is not a JSON object");
        auto vehicle = std::make_unique<Vehicle>();
        vehicle->name = profile.value("name", std::string("(unnamed vehicle)"));
        if (profile.contains("interface"))
            readInterfaceFaults(profile.at("interface"), vehicle->interfaceFaults);
        if (profile.contains("blinkCodeUnit")) {
            const json& unit = profile.at("blinkCodeUnit");
            vehicle->blinkCodeUnit.emplace(BlinkCodeUnit::Config{
                blinkCodes(unit.value("faultCodes", json::array()), "faultCodes"),
                blinkCodes(unit.value("outputTests", json::array()), "outputTests"),
                unit.value("badSignal", false)});
        }
        // value() with an empty array means an absent list adds no units, while a present non-list
        // throws. KW1281 units are read first, so a KWP2000 K-line unit at one of their addresses
        // is the one refused.
        readKw1281Units(profile.value("kw1281Units", json::array()), *vehicle);
        readKwp2000Units(profile.value("kwp2000Units", json::array()), *vehicle);
        addObdUnits(profile, *vehicle);
        result.vehicle = std::move(vehicle);
    } catch (const json::parse_error& e) {
        result.error = e.what();
        result.fault = syntaxFault(jsonText, e);
    } catch (const std::exception& e) {
        result.error = e.what();
        result.fault = valueFault(e);
    }
    return result;
}

// Binary mode keeps every byte, so the parser's byte offsets match the file. Nothing is returned
// only when opening fails.
std::optional<std::string> readVehicleProfileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ProfileResult loadVehicleProfile(const std::string& path) {
    const auto cannotOpen = [&](const std::string& error, int openError) {
        ProfileResult result{nullptr, error, {}};
        result.fault.kind = ProfileFault::Kind::CannotOpen;
        result.fault.openError = openError;
        return result;
    };
    // The error_code overload keeps a failing status check from throwing, and such a path then
    // goes on to the open attempt.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        return cannotOpen("the vehicle profile " + path + " is a folder", EISDIR);
    // errno is cleared so the value reported comes from this read attempt rather than an earlier
    // call. It may still be 0.
    errno = 0;
    const auto text = readVehicleProfileText(path);
    if (!text) return cannotOpen("cannot open the vehicle profile " + path, errno);
    ProfileResult result = parseVehicleProfile(*text);
    // Only the message gets the path; the fault's parts are left as the parser or checks gave
    // them.
    if (!result.vehicle) result.error = path + ": " + result.error;
    return result;
}

}  // namespace hd::sim
