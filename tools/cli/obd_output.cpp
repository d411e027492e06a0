/*
 * Turns per-unit OBD results into human lines through Output::line and into the JSON document held
 * by the same Output, so one call fills both and the mode only decides which is printed. ObdShown
 * carries the shared state: the Output, the program directory used to look up fault code texts,
 * and onCan, which sets how unit identifiers are written. Each show function replaces
 * document()["units"] with a fresh array, so calling two of them on one Output keeps only the last
 * one's units. Each ends with showErrors, which writes the unit errors to the document and to
 * stderr.
 */
#include "tools/cli/obd_output.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

#include "data/fault_texts.h"
#include "data/obd/vin.h"
#include "data/shown_values.h"

namespace hd::cli {
namespace {

using nlohmann::json;

// The text comes from obdCodeText; when it is empty the code is still shown, followed by a fixed
// placeholder instead of a description.
std::string codeLine(const std::string& code, const std::filesystem::path& programDir) {
    const std::string text = obdCodeText(code, programDir);
    return code + (text.empty() ? " - brak opisu kodu" : " - " + text);
}

// The value text goes through withDecimalComma, and the unit is appended after a space only when
// it is non-empty, so a unitless value ends right after its text.
std::string valueLine(const obd::ObdValue& value) {
    return value.name + ": " + withDecimalComma(value.text) +
           (value.unit.empty() ? "" : " " + value.unit);
}

// A list that was not read becomes JSON null, while a list read with no codes becomes an empty
// array; this keeps the two cases apart in the document as they are in showCodes' lines.
json codeListJson(const std::optional<std::vector<std::string>>& codes,
                  const std::filesystem::path& programDir) {
    if (!codes) return nullptr;
    json list = json::array();
    for (const std::string& code : *codes)
        list.push_back({{"code", code}, {"text", obdCodeText(code, programDir)}});
    return list;
}

json monitorsJson(const std::optional<obd::MonitorStatus>& status) {
    if (!status) return nullptr;
    json monitors = json::array();
    for (const obd::MonitorState& monitor : status->monitors)
        monitors.push_back({{"name", monitor.name},
                            {"supported", monitor.supported},
                            {"complete", monitor.complete}});
    // mil and codeCount are null when the unit did not report them, rather than false or zero.
    return {{"mil", status->mil ? json(*status->mil) : json(nullptr)},
            {"codeCount", status->codeCount ? json(*status->codeCount) : json(nullptr)},
            {"ignition", obd::ignitionName(status->ignition)},
            {"monitors", monitors}};
}

void showMonitors(const ObdShown& s, const std::optional<obd::MonitorStatus>& status,
                  const std::string& heading) {
    if (!status) return;
    s.out.line("  " + heading + ": " + obd::summarizeMonitors(*status));
    // The word used for unsupported monitors depends on status->thisDriveCycle, so the two monitor
    // blocks word the same case differently.
    const char* supportedWord = status->thisDriveCycle ? "włączony" : "obsługiwany";
    // The unsupported case is checked first, so the complete flag is only shown for supported
    // monitors.
    for (const obd::MonitorState& monitor : status->monitors)
        s.out.line("    " + monitor.name + ": " +
                   (!monitor.supported ? std::string("nie ") + supportedWord
                    : monitor.complete ? "zakończony"
                                       : "niezakończony"));
}

json vinJson(const obd::InfoText& vin) {
    const obd::VinExplained explained = obd::explainVin(vin.text);
    // Any state other than NotUsed and Correct is written as "wrong".
    const char* checkDigit = explained.checkDigit == obd::CheckDigitState::NotUsed   ? "notUsed"
                             : explained.checkDigit == obd::CheckDigitState::Correct ? "correct"
                                                                                     : "wrong";
    return {{"vin", vin.text},
            {"valid", explained.valid},
            {"problems", explained.problems},
            {"maker", explained.maker},
            {"modelYears", explained.modelYears},
            {"plant", explained.plant ? std::string(1, explained.plant) : ""},
            {"checkDigit", checkDigit}};
}

void showVin(const ObdShown& s, const obd::InfoText& vin) {
    s.out.line("  VIN: " + vin.text);
    // The problem attached to the read VIN is shown before the VIN is explained, whether or not it
    // proves valid.
    if (!vin.problem.empty()) s.out.line("  " + vin.problem);
    const obd::VinExplained explained = obd::explainVin(vin.text);
    if (!explained.valid) {
        for (const std::string& problem : explained.problems)
            s.out.line("  VIN nie do odczytania: " + problem);
        // An invalid VIN stops here, so maker, year and plant are shown only for a VIN that
        // explains as valid.
        return;
    }
    s.out.line("  Producent: " + (explained.maker.empty()
                                      ? explained.worldManufacturer + " (nieznany w tabeli)"
                                      : explained.maker));
    // Several possible model years are joined with " lub ", so {2001, 2031} gives "2001 lub 2031";
    // no years gives the unknown text.
    std::string years;
    for (int year : explained.modelYears)
        years += (years.empty() ? "" : " lub ") + std::to_string(year);
    s.out.line("  Rok modelowy: " + (years.empty() ? std::string("nieznany") : years));
    s.out.line(std::string("  Zakład: ") + explained.plant);
    // A NotUsed check digit prints nothing; only Correct and Wrong get a line.
    if (explained.checkDigit == obd::CheckDigitState::Correct)
        s.out.line("  Cyfra kontrolna: poprawna");
    if (explained.checkDigit == obd::CheckDigitState::Wrong)
        s.out.line(std::string("  Cyfra kontrolna: błędna (powinna być ") +
                   explained.expectedCheckDigit + ")");
}

}  // namespace

std::string ObdShown::unitName(uint32_t unit) const {
    char text[9];
    // The 9-byte buffer holds up to eight hex digits and the terminator; CAN identifiers are
    // padded to three digits (0x7E8 gives "7E8"), K-line addresses to two (0x10 gives "10").
    std::snprintf(text, sizeof text, onCan ? "%03X" : "%02X", unit);
    return text;
}

std::string ObdShown::unitHeading(uint32_t unit) const {
    return (onCan ? "Sterownik " : "Sterownik o adresie ") + unitName(unit);
}

void showErrors(const ObdShown& s, const std::vector<obd::UnitError>& errors, const char* key) {
    // Whatever was under `key` is replaced by a fresh array, so errors from an earlier call under
    // the same key are dropped.
    json& list = s.out.document()[key] = json::array();
    for (const obd::UnitError& error : errors) {
        // Unit 0 stands for no unit: the JSON entry gets an empty unit and the stderr message has
        // no prefix.
        const std::string who = error.unit == 0 ? "" : s.unitName(error.unit);
        list.push_back({{"unit", who}, {"text", error.text}});
        // Output::error is static and writes to stderr in both modes, so errors are seen even when
        // the JSON document is printed.
        Output::error((who.empty() ? "" : who + ": ") + error.text);
    }
}

nlohmann::json readingsJson(const std::vector<obd::PidReading>& readings) {
    json list = json::array();
    for (const obd::PidReading& reading : readings) {
        json values = json::array();
        for (const obd::ObdValue& value : reading.values)
            values.push_back({{"name", value.name},
                              {"value", value.number ? json(*value.number) : json(nullptr)},
                              {"unit", value.unit},
                              {"text", value.text}});
        list.push_back(
            {{"pid", obd::hexByte(reading.pid)}, {"name", reading.name}, {"values", values}});
    }
    return list;
}

void showReadings(const ObdShown& s, const std::vector<obd::PidReading>& readings) {
    // One line per value, each prefixed by the PID in hex; the PID name appears only in the JSON.
    for (const obd::PidReading& reading : readings)
        for (const obd::ObdValue& value : reading.values)
            s.out.line("  " + obd::hexByte(reading.pid) + " " + valueLine(value));
}

void showCodes(const ObdShown& s, const obd::UnitResults<obd::UnitCodes>& results) {
    // Member pointers and their JSON keys drive all three lists through one loop; the heading for
    // each is found by the same key.
    static constexpr std::array kinds{
        std::pair{&obd::UnitCodes::stored, "stored"},
        std::pair{&obd::UnitCodes::pending, "pending"},
        std::pair{&obd::UnitCodes::permanent, "permanent"},
    };
    static const std::map<std::string_view, std::string_view> headings{
        {"stored", "Kody zapisane"}, {"pending", "Kody oczekujące"}, {"permanent", "Kody trwałe"}};
    json& units = s.out.document()["units"] = json::array();
    for (const auto& [unit, codes] : results.units) {
        json entry{{"id", s.unitName(unit)},
                   {"mil", codes.mil ? json(*codes.mil) : json(nullptr)},
                   {"codeCount", codes.codeCount ? json(*codes.codeCount) : json(nullptr)}};
        s.out.line(s.unitHeading(unit));
        if (codes.mil)
            s.out.line(std::string("  Kontrolka MIL: ") + (*codes.mil ? "włączona" : "wyłączona"));
        if (codes.codeCount) s.out.line("  Liczba kodów: " + std::to_string(*codes.codeCount));
        for (const auto& [member, key] : kinds) {
            const auto& list = codes.*member;
            entry[key] = codeListJson(list, s.programDir);
            const std::string heading = "  " + std::string(headings.at(key)) + ": ";
            // Three states per list: not read (no list), read and empty, or a count followed by
            // one line per code with its text.
            if (!list) {
                s.out.line(heading + "nie odczytano");
            } else if (list->empty()) {
                s.out.line(heading + "brak");
            } else {
                s.out.line(heading + std::to_string(list->size()));
                for (const std::string& code : *list)
                    s.out.line("    " + codeLine(code, s.programDir));
            }
        }
        units.push_back(std::move(entry));
    }
    showErrors(s, results.errors);
}

void showFreezeFrames(const ObdShown& s, const obd::UnitResults<obd::FreezeFrame>& frames) {
    json& units = s.out.document()["units"] = json::array();
    for (const auto& [unit, frame] : frames.units) {
        s.out.line(s.unitHeading(unit));
        // An empty storedBy is taken as no freeze frame; the JSON entry is still written, with
        // whatever readings the frame holds.
        if (frame.storedBy.empty()) {
            s.out.line("  Brak zamrożonych danych");
        } else {
            s.out.line("  Zapisane przez kod: " + codeLine(frame.storedBy, s.programDir));
            showReadings(s, frame.readings);
        }
        units.push_back({{"id", s.unitName(unit)},
                         {"storedBy", frame.storedBy},
                         {"readings", readingsJson(frame.readings)}});
    }
    showErrors(s, frames.errors);
}

void showReadiness(const ObdShown& s, const obd::UnitResults<obd::Readiness>& results) {
    json& units = s.out.document()["units"] = json::array();
    for (const auto& [unit, readiness] : results.units) {
        s.out.line(s.unitHeading(unit));
        // Each monitorsJson and showMonitors call turns a missing status into null or no lines, so
        // a unit may show either block, both or neither.
        showMonitors(s, readiness.sinceCleared, "Od skasowania kodów");
        showMonitors(s, readiness.thisDriveCycle, "W tym cyklu jazdy");
        units.push_back({{"id", s.unitName(unit)},
                         {"sinceCleared", monitorsJson(readiness.sinceCleared)},
                         {"thisDriveCycle", monitorsJson(readiness.thisDriveCycle)}});
    }
    showErrors(s, results.errors);
}

void showVehicleInfo(const ObdShown& s, const obd::UnitResults<obd::VehicleInfo>& results) {
    json& units = s.out.document()["units"] = json::array();
    for (const auto& [unit, info] : results.units) {
        json entry{{"id", s.unitName(unit)}};
        // The unit's name, when reported, goes on the heading line itself.
        s.out.line(s.unitHeading(unit) + (info.ecuName ? ": " + info.ecuName->text : ""));
        entry["name"] = info.ecuName ? json(info.ecuName->text) : json(nullptr);
        entry["vin"] = info.vin ? vinJson(*info.vin) : json(nullptr);
        if (info.vin) showVin(s, *info.vin);
        // calibrationIds and inUsePerformance are always arrays, empty when the unit gave none,
        // while name and vin are null when absent.
        entry["calibrationIds"] = json::array();
        for (const obd::InfoText& id : info.calibrationIds) {
            entry["calibrationIds"].push_back(id.text);
            s.out.line("  CALID: " + id.text);
        }
        entry["cvns"] = info.verificationNumbers;
        for (const std::string& cvn : info.verificationNumbers)
            s.out.line("  CVN: " + cvn);
        entry["inUsePerformance"] = json::array();
        if (info.inUsePerformance) {
            s.out.line("  Liczniki wykonania monitorów (" +
                       obd::ignitionName(info.inUsePerformance->ignition) + "):");
            for (const obd::PerformanceCounter& counter : info.inUsePerformance->counters) {
                entry["inUsePerformance"].push_back(
                    {{"name", counter.name}, {"value", counter.value}});
                s.out.line("    " + counter.name + ": " + std::to_string(counter.value));
            }
        }
        units.push_back(std::move(entry));
    }
    showErrors(s, results.errors);
}

void showTestResults(const ObdShown& s,
                     const obd::UnitResults<std::vector<obd::TestResult>>& results) {
    json& units = s.out.document()["units"] = json::array();
    for (const auto& [unit, unitTests] : results.units) {
        s.out.line(s.unitHeading(unit));
        // The copy leaves the caller's results in their order; stable_partition puts failed tests
        // first and keeps the order within each group, so [A ok, B fail, C ok, D fail] becomes B,
        // D, A, C.
        std::vector<obd::TestResult> sorted = unitTests;
        std::ranges::stable_partition(sorted, [](const auto& t) { return !t.passed; });
        json list = json::array();
        for (const obd::TestResult& t : sorted) {
            // The JSON gets the value, minimum and maximum fields, while the line below shows
            // their text forms through withDecimalComma.
            list.push_back({{"monitorId", obd::hexByte(t.monitorId)},
                            {"monitor", t.monitorName},
                            {"testId", obd::hexByte(t.testId)},
                            {"value", t.value},
                            {"minimum", t.minimum},
                            {"maximum", t.maximum},
                            {"unit", t.unit},
                            {"passed", t.passed}});
            s.out.line("  " + t.monitorName + ", test " + obd::hexByte(t.testId) + ": " +
                       withDecimalComma(t.valueText) + " (" + withDecimalComma(t.minimumText) +
                       " - " + withDecimalComma(t.maximumText) + ")" +
                       (t.unit.empty() ? "" : " " + t.unit) + (t.passed ? " - OK" : " - BŁĄD"));
        }
        units.push_back({{"id", s.unitName(unit)}, {"tests", list}});
    }
    showErrors(s, results.errors);
}

}  // namespace hd::cli
