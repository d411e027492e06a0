// harmodyne-cli obd: generic OBD-II (SAE J1979) of any car, whatever answers
// first of CAN and the K-line. Every result is shown per unit, beside what a
// unit could not give.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "data/fault_texts.h"
#include "data/obd/vin.h"
#include "link/obd/obd_link.h"
#include "link/port/clock.h"
#include "tools/cli/command_context.h"
#include "tools/cli/value_csv.h"

namespace hd::cli {
namespace {

using nlohmann::json;

constexpr const char* kClearQuestion =
    "Skasowanie kodów usuwa też zamrożone dane, a monitory gotowości wracają do stanu "
    "\"niezakończony\" do czasu przejechania cyklu jazdy. Skasować kody wszystkich sterowników?";

// What every subcommand shows of the connection, and how it names a unit.
struct ObdCommand {
    ObdCommand(CommandContext& context, ObdConnection found)
        : c(context), connection(std::move(found)) {}

    CommandContext& c;
    ObdConnection connection;

    SessionDriver& driver() { return c.driver; }
    json& doc() { return c.out.document(); }

    // "7E8" on CAN, "10" on the K-line.
    std::string unitName(uint32_t unit) const {
        char text[9];
        std::snprintf(text, sizeof text, connection.onCan() ? "%03X" : "%02X", unit);
        return text;
    }
    std::string unitHeading(uint32_t unit) const {
        return (connection.onCan() ? "Sterownik " : "Sterownik o adresie ") + unitName(unit);
    }

    // Serves `request` and returns its results; the reason when no unit gave them.
    const ObdResults& ask(uint16_t request, uint8_t event, const RequestInputs& inputs = {}) {
        driver().request(request, inputs);
        last_ = driver().waitFor({event, EvObdFailed});
        if (last_.code == EvObdFailed) throw CommandFailure(ExitRefused, last_.results.obd.failure);
        return last_.results.obd;
    }

    // What some units could not give, on stderr and in the document.
    void showErrors(const std::vector<obd::UnitError>& errors, const char* key = "errors") {
        json& list = doc()[key] = json::array();
        for (const obd::UnitError& error : errors) {
            const std::string who = error.unit == 0 ? "" : unitName(error.unit) + ": ";
            list.push_back(
                {{"unit", error.unit == 0 ? "" : unitName(error.unit)}, {"text", error.text}});
            Output::error(who + error.text);
        }
    }

private:
    PostedEvent last_;
};

std::string codeLine(const std::string& code, const std::filesystem::path& programDir) {
    const std::string text = obdCodeText(code, programDir);
    return code + (text.empty() ? " - brak opisu kodu" : " - " + text);
}

json readingsJson(const std::vector<obd::PidReading>& readings) {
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

std::string valueLine(const obd::ObdValue& value) {
    return value.name + ": " + value.text + (value.unit.empty() ? "" : " " + value.unit);
}

void showReadings(ObdCommand& o, const std::vector<obd::PidReading>& readings) {
    for (const obd::PidReading& reading : readings)
        for (const obd::ObdValue& value : reading.values)
            o.c.out.line("  " + obd::hexByte(reading.pid) + " " + valueLine(value));
}

ExitStatus detect(ObdCommand& o) {
    // The units' names come with the vehicle information, where the car gives it.
    std::map<uint32_t, std::string> names;
    try {
        for (const auto& [unit, info] :
             o.ask(ObdReadVehicleInfo, EvObdVehicleInfo).vehicleInfo.units)
            if (info.ecuName) names[unit] = info.ecuName->text;
    } catch (const CommandFailure& failure) {
        if (failure.status() != ExitRefused) throw;
    }
    json& units = o.doc()["units"] = json::array();
    for (uint32_t unit : o.connection.units) {
        const auto name = names.find(unit);
        units.push_back(
            {{"id", o.unitName(unit)}, {"name", name == names.end() ? "" : name->second}});
        o.c.out.line(o.unitHeading(unit) + (name == names.end() ? "" : ": " + name->second));
    }
    return ExitDone;
}

json codeListJson(const std::optional<std::vector<std::string>>& codes,
                  const std::filesystem::path& programDir) {
    if (!codes) return nullptr;
    json list = json::array();
    for (const std::string& code : *codes)
        list.push_back({{"code", code}, {"text", obdCodeText(code, programDir)}});
    return list;
}

void showCodes(ObdCommand& o, const obd::UnitResults<obd::UnitCodes>& results) {
    static constexpr std::array kinds{
        std::pair{&obd::UnitCodes::stored, "stored"},
        std::pair{&obd::UnitCodes::pending, "pending"},
        std::pair{&obd::UnitCodes::permanent, "permanent"},
    };
    static const std::map<std::string_view, std::string_view> headings{
        {"stored", "Kody zapisane"}, {"pending", "Kody oczekujące"}, {"permanent", "Kody trwałe"}};
    json& units = o.doc()["units"] = json::array();
    for (const auto& [unit, codes] : results.units) {
        json entry{{"id", o.unitName(unit)},
                   {"mil", codes.mil ? json(*codes.mil) : json(nullptr)},
                   {"codeCount", codes.codeCount ? json(*codes.codeCount) : json(nullptr)}};
        o.c.out.line(o.unitHeading(unit));
        if (codes.mil)
            o.c.out.line(std::string("  Kontrolka MIL: ") +
                         (*codes.mil ? "włączona" : "wyłączona"));
        if (codes.codeCount) o.c.out.line("  Liczba kodów: " + std::to_string(*codes.codeCount));
        for (const auto& [member, key] : kinds) {
            const auto& list = codes.*member;
            entry[key] = codeListJson(list, o.c.programDir);
            const std::string heading = "  " + std::string(headings.at(key)) + ": ";
            if (!list) {
                o.c.out.line(heading + "nie odczytano");
            } else if (list->empty()) {
                o.c.out.line(heading + "brak");
            } else {
                o.c.out.line(heading + std::to_string(list->size()));
                for (const std::string& code : *list)
                    o.c.out.line("    " + codeLine(code, o.c.programDir));
            }
        }
        units.push_back(std::move(entry));
    }
    o.showErrors(results.errors);
}

ExitStatus codes(ObdCommand& o) {
    showCodes(o, o.ask(ObdReadCodes, EvObdCodes).codes);
    return ExitDone;
}

ExitStatus clear(ObdCommand& o) {
    const auto& cleared = o.ask(ObdClearCodes, EvObdCleared).cleared;
    json& units = o.doc()["cleared"] = json::array();
    for (const auto& entry : cleared.units) {
        units.push_back(o.unitName(entry.unit));
        o.c.out.line(o.unitHeading(entry.unit) + ": kody skasowane");
    }
    o.showErrors(cleared.errors, "clearErrors");
    showCodes(o, o.ask(ObdReadCodes, EvObdCodes).codes);
    return ExitDone;
}

ExitStatus freeze(ObdCommand& o) {
    const auto& frames = o.ask(ObdReadFreezeFrame, EvObdFreezeFrame).freezeFrame;
    json& units = o.doc()["units"] = json::array();
    for (const auto& [unit, frame] : frames.units) {
        o.c.out.line(o.unitHeading(unit));
        if (frame.storedBy.empty()) {
            o.c.out.line("  Brak zamrożonych danych");
        } else {
            o.c.out.line("  Zapisane przez kod: " + codeLine(frame.storedBy, o.c.programDir));
            showReadings(o, frame.readings);
        }
        units.push_back({{"id", o.unitName(unit)},
                         {"storedBy", frame.storedBy},
                         {"readings", readingsJson(frame.readings)}});
    }
    o.showErrors(frames.errors);
    return ExitDone;
}

json monitorsJson(const std::optional<obd::MonitorStatus>& status) {
    if (!status) return nullptr;
    json monitors = json::array();
    for (const obd::MonitorState& monitor : status->monitors)
        monitors.push_back({{"name", monitor.name},
                            {"supported", monitor.supported},
                            {"complete", monitor.complete}});
    return {{"mil", status->mil ? json(*status->mil) : json(nullptr)},
            {"codeCount", status->codeCount ? json(*status->codeCount) : json(nullptr)},
            {"ignition", obd::ignitionName(status->ignition)},
            {"monitors", monitors}};
}

void showMonitors(ObdCommand& o, const std::optional<obd::MonitorStatus>& status,
                  const std::string& heading) {
    if (!status) return;
    o.c.out.line("  " + heading + ": " + obd::summarizeMonitors(*status));
    const char* supportedWord = status->thisDriveCycle ? "włączony" : "obsługiwany";
    for (const obd::MonitorState& monitor : status->monitors)
        o.c.out.line("    " + monitor.name + ": " +
                     (!monitor.supported ? std::string("nie ") + supportedWord
                      : monitor.complete ? "zakończony"
                                         : "niezakończony"));
}

ExitStatus readiness(ObdCommand& o) {
    const auto& results = o.ask(ObdReadReadiness, EvObdReadiness).readiness;
    json& units = o.doc()["units"] = json::array();
    for (const auto& [unit, readiness] : results.units) {
        o.c.out.line(o.unitHeading(unit));
        showMonitors(o, readiness.sinceCleared, "Od skasowania kodów");
        showMonitors(o, readiness.thisDriveCycle, "W tym cyklu jazdy");
        units.push_back({{"id", o.unitName(unit)},
                         {"sinceCleared", monitorsJson(readiness.sinceCleared)},
                         {"thisDriveCycle", monitorsJson(readiness.thisDriveCycle)}});
    }
    o.showErrors(results.errors);
    return ExitDone;
}

json vinJson(const obd::InfoText& vin) {
    const obd::VinExplained explained = obd::explainVin(vin.text);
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

void showVin(ObdCommand& o, const obd::InfoText& vin) {
    o.c.out.line("  VIN: " + vin.text);
    if (!vin.problem.empty()) o.c.out.line("  " + vin.problem);
    const obd::VinExplained explained = obd::explainVin(vin.text);
    if (!explained.valid) {
        for (const std::string& problem : explained.problems)
            o.c.out.line("  VIN nie do odczytania: " + problem);
        return;
    }
    o.c.out.line("  Producent: " + (explained.maker.empty()
                                        ? explained.worldManufacturer + " (nieznany w tabeli)"
                                        : explained.maker));
    std::string years;
    for (int year : explained.modelYears)
        years += (years.empty() ? "" : " lub ") + std::to_string(year);
    o.c.out.line("  Rok modelowy: " + (years.empty() ? std::string("nieznany") : years));
    o.c.out.line(std::string("  Zakład: ") + explained.plant);
    if (explained.checkDigit == obd::CheckDigitState::Correct)
        o.c.out.line("  Cyfra kontrolna: poprawna");
    if (explained.checkDigit == obd::CheckDigitState::Wrong)
        o.c.out.line(std::string("  Cyfra kontrolna: błędna (powinna być ") +
                     explained.expectedCheckDigit + ")");
}

ExitStatus info(ObdCommand& o) {
    const auto& results = o.ask(ObdReadVehicleInfo, EvObdVehicleInfo).vehicleInfo;
    json& units = o.doc()["units"] = json::array();
    for (const auto& [unit, info] : results.units) {
        json entry{{"id", o.unitName(unit)}};
        o.c.out.line(o.unitHeading(unit) + (info.ecuName ? ": " + info.ecuName->text : ""));
        entry["name"] = info.ecuName ? json(info.ecuName->text) : json(nullptr);
        entry["vin"] = info.vin ? vinJson(*info.vin) : json(nullptr);
        if (info.vin) showVin(o, *info.vin);
        entry["calibrationIds"] = json::array();
        for (const obd::InfoText& id : info.calibrationIds) {
            entry["calibrationIds"].push_back(id.text);
            o.c.out.line("  CALID: " + id.text);
        }
        entry["cvns"] = info.verificationNumbers;
        for (const std::string& cvn : info.verificationNumbers)
            o.c.out.line("  CVN: " + cvn);
        entry["inUsePerformance"] = json::array();
        if (info.inUsePerformance) {
            o.c.out.line("  Liczniki wykonania monitorów (" +
                         obd::ignitionName(info.inUsePerformance->ignition) + "):");
            for (const obd::PerformanceCounter& counter : info.inUsePerformance->counters) {
                entry["inUsePerformance"].push_back(
                    {{"name", counter.name}, {"value", counter.value}});
                o.c.out.line("    " + counter.name + ": " + std::to_string(counter.value));
            }
        }
        units.push_back(std::move(entry));
    }
    o.showErrors(results.errors);
    return ExitDone;
}

ExitStatus tests(ObdCommand& o) {
    const auto& results = o.ask(ObdReadTestResults, EvObdTestResults).testResults;
    json& units = o.doc()["units"] = json::array();
    for (const auto& [unit, unitTests] : results.units) {
        o.c.out.line(o.unitHeading(unit));
        // Failed tests first: they are what the mechanic looks for.
        std::vector<obd::TestResult> sorted = unitTests;
        std::ranges::stable_partition(sorted, [](const auto& t) { return !t.passed; });
        json list = json::array();
        for (const obd::TestResult& t : sorted) {
            list.push_back({{"monitorId", obd::hexByte(t.monitorId)},
                            {"monitor", t.monitorName},
                            {"testId", obd::hexByte(t.testId)},
                            {"value", t.value},
                            {"minimum", t.minimum},
                            {"maximum", t.maximum},
                            {"unit", t.unit},
                            {"passed", t.passed}});
            o.c.out.line("  " + t.monitorName + ", test " + obd::hexByte(t.testId) + ": " +
                         t.valueText + " (" + t.minimumText + " - " + t.maximumText + ") " +
                         t.unit + (t.passed ? " - OK" : " - BŁĄD"));
        }
        units.push_back({{"id", o.unitName(unit)}, {"tests", list}});
    }
    o.showErrors(results.errors);
    return ExitDone;
}

constexpr uint32_t kMaxSamples = 1000000;

std::vector<uint8_t> parsePids(const std::vector<std::string>& arguments) {
    std::vector<uint8_t> pids;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& text = arguments[i];
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (text.empty() || text.size() > 2 || error != std::errc() ||
            end != text.data() + text.size())
            throw usageError("Nieprawidłowy numer PID: " + text + " (00-FF szesnastkowo)");
        pids.push_back(static_cast<uint8_t>(value));
    }
    if (pids.empty()) throw usageError("Podaj co najmniej jeden PID: obd live 0C 0D");
    return pids;
}

// The recorded cells of one answer: each value of each unit, headed by the
// unit, the PID and the value's name.
std::vector<RecordedValue> recordedValues(
    const ObdCommand& o, const obd::UnitResults<std::vector<obd::PidReading>>& values) {
    std::vector<RecordedValue> cells;
    for (const auto& [unit, readings] : values.units)
        for (const obd::PidReading& reading : readings)
            for (const obd::ObdValue& value : reading.values)
                cells.push_back(
                    {0, value.text, value.unit,
                     o.unitName(unit) + " " + obd::hexByte(reading.pid) + " " + value.name});
    return cells;
}

ExitStatus live(ObdCommand& o, const std::vector<uint8_t>& pids, size_t samples,
                std::optional<BlockCsvFile>& csv) {
    if (csv) csv->start(RecordingHeader{"OBD-II", o.connection.protocolName, "", ""}, 0);
    RequestInputs inputs;
    inputs.obdPids = pids;
    SessionDriver& d = o.driver();
    d.request(ObdReadValues, inputs);
    json& list = o.doc()["samples"] = json::array();
    const ProtocolDuration firstRequest = clock::now();
    for (size_t n = 0; n < samples; ++n) {
        const PostedEvent event = d.waitFor({EvObdValues, EvObdFailed});
        if (event.code == EvObdFailed) return refused(event.results.obd.failure);
        const auto& values = event.results.obd.values;
        json sample = json::array();
        for (const auto& [unit, readings] : values.units) {
            sample.push_back({{"id", o.unitName(unit)}, {"pids", readingsJson(readings)}});
            o.c.out.line(o.unitHeading(unit));
            showReadings(o, readings);
        }
        list.push_back(std::move(sample));
        for (const obd::UnitError& error : values.errors)
            Output::error((error.unit ? o.unitName(error.unit) + ": " : "") + error.text);
        const std::chrono::duration<double> seconds = event.postedAt - firstRequest;
        if (csv) csv->addRecorded(seconds.count(), recordedValues(o, values));
    }
    d.request(ObdIdle);
    if (csv) csv->finish();
    return ExitDone;
}

std::string noObdAnswerText(const ObdConnection& connection) {
    std::string text = "Samochód nie odpowiada na diagnostykę OBD-II.\nPróbowano:";
    for (const std::string& attempt : connection.attempts)
        text += "\n  " + attempt;
    return text + "\n" + std::string(obd::untriedProtocolsText());
}

// Clearing loses more than the codes, so it is done only when the user says
// so: on the terminal, or with --yes where nobody is there to ask.
void confirmClearing(const CommandLine& line) {
    if (line.has("--yes")) return;
    if (!isatty(STDIN_FILENO))
        throw usageError("obd clear bez terminala wymaga potwierdzenia opcją --yes");
    std::cerr << kClearQuestion << " (t/n) " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer != "t" && answer != "T")
        throw CommandFailure(ExitRefused, "Kody nie zostały skasowane.");
}

}  // namespace

ExitStatus obdCommand(CommandContext& c) {
    using Subcommand = std::function<ExitStatus(ObdCommand&)>;
    const std::string& name = c.line.arguments.at(0);
    const bool isLive = name == "live";
    if (!isLive &&
        (c.line.arguments.size() > 1 || c.line.option("--samples") || c.line.option("--csv")))
        throw usageError("Polecenie obd " + name + " nie przyjmuje dalszych argumentów ani opcji");
    if (name != "clear" && c.line.has("--yes"))
        throw usageError("Opcja --yes dotyczy tylko polecenia obd clear");
    if (name == "clear") confirmClearing(c.line);
    static const std::map<std::string, Subcommand, std::less<>> subcommands{
        {"detect", detect},       {"codes", codes}, {"clear", clear}, {"freeze", freeze},
        {"readiness", readiness}, {"info", info},   {"tests", tests}};
    Subcommand run;
    if (isLive) {
        const std::vector<uint8_t> pids = parsePids(c.line.arguments);
        const auto samplesText = c.line.option("--samples");
        const size_t samples =
            samplesText ? parseNumber(*samplesText, 1, kMaxSamples, "--samples") : 1;
        // A file that cannot be written is told before the wait for the car.
        auto csv = std::make_shared<std::optional<BlockCsvFile>>();
        if (const auto csvPath = c.line.option("--csv")) csv->emplace(*csvPath);
        run = [pids, samples, csv](ObdCommand& o) { return live(o, pids, samples, *csv); };
    } else {
        const auto found = subcommands.find(name);
        if (found == subcommands.end())
            throw usageError("Nieznane polecenie obd: " + name +
                             " (detect, codes, clear, live, freeze, readiness, info, tests)");
        run = found->second;
    }
    ObdCommand o(c, c.driver.connectObd());
    o.doc()["protocol"] = o.connection.protocolName;
    o.doc()["attempts"] = o.connection.attempts;
    if (o.connection.protocol == 0)
        throw CommandFailure(ExitNoAnswer, noObdAnswerText(o.connection));
    c.out.line("Protokół: " + o.connection.protocolName);
    const ExitStatus status = run(o);
    c.driver.endSession();
    return status;
}

}  // namespace hd::cli
