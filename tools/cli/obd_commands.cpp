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

#include "link/obd/obd_link.h"
#include "link/port/clock.h"
#include "tools/cli/command_context.h"
#include "tools/cli/obd_output.h"
#include "tools/cli/value_csv.h"

namespace hd::cli {
namespace {

using nlohmann::json;

// Asked on stderr by confirmClearing before any connection is tried.
constexpr const char* kClearQuestion =
    "Skasowanie kodów usuwa też zamrożone dane, a monitory gotowości wracają do stanu "
    "\"niezakończony\" do czasu przejechania cyklu jazdy. Skasować kody wszystkich sterowników?";

// The connection and the session a subcommand works with.
struct ObdCommand {
    // The connection found is moved in; the context is held by reference and must outlive the
    // object.
    ObdCommand(CommandContext& context, ObdConnection found)
        : c(context), connection(std::move(found)) {}

    CommandContext& c;
    ObdConnection connection;

    SessionDriver& driver() { return c.driver; }
    json& doc() { return c.out.document(); }
    // Built anew on each call from the output, the program folder and whether the connection runs
    // on CAN.
    ObdShown shown() const { return {c.out, c.programDir, connection.onCan()}; }

    // Serves `request` and returns its results; the reason when no unit gave them.
    const ObdResults& ask(uint16_t request, uint8_t event, const RequestInputs& inputs = {}) {
        // Waits only for the expected event or EvObdFailed. The returned reference points into
        // last_, so it holds only until the next ask on this object; clear therefore shows its
        // cleared list before it asks for the codes.
        driver().request(request, inputs);
        last_ = driver().waitFor({event, EvObdFailed});
        if (last_.code == EvObdFailed) throw CommandFailure(ExitRefused, last_.results.obd.failure);
        return last_.results.obd;
    }

private:
    PostedEvent last_;
};

ExitStatus detect(ObdCommand& o) {
    // The units' names come with the vehicle information, where the car gives it.
    std::map<uint32_t, std::string> names;
    // The names are optional: a refused vehicle-information request leaves every name empty, while
    // any other failure still ends the command.
    try {
        for (const auto& [unit, info] :
             o.ask(ObdReadVehicleInfo, EvObdVehicleInfo).vehicleInfo.units)
            if (info.ecuName) names[unit] = info.ecuName->text;
    } catch (const CommandFailure& failure) {
        if (failure.status() != ExitRefused) throw;
    }
    json& units = o.doc()["units"] = json::array();
    // Units come from the connection, not from the information answer, so a unit that gave no name
    // is still listed with an empty name and a bare heading.
    for (uint32_t unit : o.connection.units) {
        const auto name = names.find(unit);
        units.push_back(
            {{"id", o.shown().unitName(unit)}, {"name", name == names.end() ? "" : name->second}});
        o.c.out.line(o.shown().unitHeading(unit) +
                     (name == names.end() ? "" : ": " + name->second));
    }
    return ExitDone;
}

ExitStatus clear(ObdCommand& o) {
    // Codes are cleared first and then read again, so the output shows what each unit still holds.
    const auto& cleared = o.ask(ObdClearCodes, EvObdCleared).cleared;
    json& units = o.doc()["cleared"] = json::array();
    for (const auto& entry : cleared.units) {
        units.push_back(o.shown().unitName(entry.unit));
        o.c.out.line(o.shown().unitHeading(entry.unit) + ": kody skasowane");
    }
    // The errors of units that could not clear go to showErrors under the key clearErrors.
    showErrors(o.shown(), cleared.errors, "clearErrors");
    showCodes(o.shown(), o.ask(ObdReadCodes, EvObdCodes).codes);
    return ExitDone;
}

using Subcommand = std::function<ExitStatus(ObdCommand&)>;

// A subcommand that asks once and shows what came.
template <auto Results, auto Show>
Subcommand showing(uint16_t request, uint8_t event) {
    // Results is a pointer to a member of ObdResults and Show is the function fed with it. For
    // codes, the lambda asks ObdReadCodes, waits for EvObdCodes and passes .codes to showCodes.
    return [request, event](ObdCommand& o) {
        Show(o.shown(), o.ask(request, event).*Results);
        return ExitDone;
    };
}

std::vector<uint8_t> parsePids(const std::vector<std::string>& arguments) {
    std::vector<uint8_t> pids;
    // Starts at 1 because arguments[0] is the subcommand name "live".
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& text = arguments[i];
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), value, 16);
        // One or two hex digits, with 00 allowed: "0C" gives 12, while "0x0C" and "10C" are
        // rejected. The count is limited to 12 by the command table.
        if (text.empty() || text.size() > 2 || error != std::errc() ||
            end != text.data() + text.size())
            throw usageError("Nieprawidłowy numer PID: " + text + " (00-FF szesnastkowo)");
        pids.push_back(static_cast<uint8_t>(value));
    }
    // Reached for a bare "obd live", which the table lets through with its single argument.
    if (pids.empty()) throw usageError("Podaj co najmniej jeden PID: obd live 0C 0D");
    return pids;
}

// The recorded cells of one answer: each value of each unit, headed by the
// unit, the PID and the value's name.
std::vector<RecordedValue> recordedValues(
    const ObdCommand& o, const obd::UnitResults<std::vector<obd::PidReading>>& values) {
    std::vector<RecordedValue> cells;
    // One cell per value, so a PID that decodes to several values gives several columns, each
    // labelled by unit name, PID in hex and value name.
    for (const auto& [unit, readings] : values.units)
        for (const obd::PidReading& reading : readings)
            for (const obd::ObdValue& value : reading.values)
                cells.push_back({0, value.text, value.unit,
                                 o.shown().unitName(unit) + " " + obd::hexByte(reading.pid) + " " +
                                     value.name});
    return cells;
}

ExitStatus live(ObdCommand& o, const std::vector<uint8_t>& pids, size_t samples,
                std::optional<BlockCsvFile>& csv) {
    if (csv) csv->start(RecordingHeader{"OBD-II", o.connection.protocolName, "", ""}, 0);
    RequestInputs inputs;
    inputs.obdPids = pids;
    SessionDriver& d = o.driver();
    // A single request serves the whole loop: each waitFor below takes one EvObdValues sample
    // until ObdIdle stops the reading.
    d.request(ObdReadValues, inputs);
    json& list = o.doc()["samples"] = json::array();
    // Taken after the request is sent. Each sample's time is measured from the event's posting
    // time, so a delay before the main thread takes the event does not shift the CSV.
    const ProtocolDuration firstRequest = clock::now();
    for (size_t n = 0; n < samples; ++n) {
        const PostedEvent event = d.waitFor({EvObdValues, EvObdFailed});
        if (event.code == EvObdFailed) return refused(event.results.obd.failure);
        const auto& values = event.results.obd.values;
        json sample = json::array();
        for (const auto& [unit, readings] : values.units) {
            sample.push_back({{"id", o.shown().unitName(unit)}, {"pids", readingsJson(readings)}});
            o.c.out.line(o.shown().unitHeading(unit));
            showReadings(o.shown(), readings);
        }
        list.push_back(std::move(sample));
        // Per-unit errors go to stderr; an error with unit 0 is printed without a unit prefix.
        for (const obd::UnitError& error : values.errors)
            Output::error((error.unit ? o.shown().unitName(error.unit) + ": " : "") + error.text);
        const std::chrono::duration<double> seconds = event.postedAt - firstRequest;
        if (csv) csv->addRecorded(seconds.count(), recordedValues(o, values));
    }
    d.request(ObdIdle);
    if (csv) csv->finish();
    return ExitDone;
}

// Lists every attempted protocol on its own line, then the text of obd::untriedProtocolsText.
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
    // With no terminal on stdin nobody can answer, so the command refuses rather than waiting on
    // the read.
    if (!isatty(STDIN_FILENO))
        throw usageError("obd clear bez terminala wymaga potwierdzenia opcją --yes");
    std::cerr << kClearQuestion << " (t/n) " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    // Only t or T confirms; any other answer, an empty line or the end of input cancels with
    // ExitRefused.
    if (answer != "t" && answer != "T")
        throw CommandFailure(ExitRefused, "Kody nie zostały skasowane.");
}

}  // namespace

// Every usage check and the clearing confirmation happen before connectObd, so a wrong command
// line ends before any connection is tried.
ExitStatus obdCommand(CommandContext& c) {
    const std::string& name = c.line.arguments.at(0);
    const bool isLive = name == "live";
    // Subcommands other than live take no PIDs and no --samples or --csv: "obd codes 0C" is
    // rejected.
    if (!isLive &&
        (c.line.arguments.size() > 1 || c.line.option("--samples") || c.line.option("--csv")))
        throw usageError("Polecenie obd " + name + " nie przyjmuje dalszych argumentów ani opcji");
    if (name != "clear" && c.line.has("--yes"))
        throw usageError("Opcja --yes dotyczy tylko polecenia obd clear");
    if (name == "clear") confirmClearing(c.line);
    // Built once. detect and clear are plain functions; the rest ask once through showing.
    static const std::map<std::string, Subcommand, std::less<>> subcommands{
        {"detect", detect},
        {"clear", clear},
        {"codes", showing<&ObdResults::codes, showCodes>(ObdReadCodes, EvObdCodes)},
        {"freeze",
         showing<&ObdResults::freezeFrame, showFreezeFrames>(ObdReadFreezeFrame, EvObdFreezeFrame)},
        {"readiness",
         showing<&ObdResults::readiness, showReadiness>(ObdReadReadiness, EvObdReadiness)},
        {"info",
         showing<&ObdResults::vehicleInfo, showVehicleInfo>(ObdReadVehicleInfo, EvObdVehicleInfo)},
        {"tests",
         showing<&ObdResults::testResults, showTestResults>(ObdReadTestResults, EvObdTestResults)}};
    Subcommand run;
    if (isLive) {
        const std::vector<uint8_t> pids = parsePids(c.line.arguments);
        const size_t samples = samplesOption(c);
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
    // Protocol and attempts go into the document before the check below, so a script also sees
    // what was tried when no unit answered.
    o.doc()["protocol"] = o.connection.protocolName;
    o.doc()["attempts"] = o.connection.attempts;
    // A protocol of 0 is taken as no answer on any link.
    if (o.connection.protocol == 0)
        throw CommandFailure(ExitNoAnswer, noObdAnswerText(o.connection));
    c.out.line("Protokół: " + o.connection.protocolName);
    const ExitStatus status = run(o);
    c.driver.endSession();
    return status;
}

}  // namespace hd::cli
