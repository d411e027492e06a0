// The commands that read or change one thing of a unit: identification, fault
// memory, readiness code, login, coding and the extended identification.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

#include "data/fault_texts.h"
#include "tools/cli/command_context.h"
#include "tools/cli/fault_reading.h"

namespace hd::cli {
namespace {

const std::string& address(const CommandContext& c) {
    return c.line.arguments.at(0);
}

void putFaultReading(CommandContext& c, const FaultReading& reading) {
    FaultReportLines lines;
    composeFaultList(reading.faults.view(), c.programDir, lines, true);
    nlohmann::json& doc = c.out.document();
    doc["count"] = reading.faults.codes.size();
    doc["faults"] = nlohmann::json::array();
    for (size_t i = 0; i < reading.faults.codes.size(); ++i)
        doc["faults"].push_back(
            {{"code", reading.faults.codes[i]}, {"status", reading.faults.status[i]}});
    doc["lines"] = lines;
    if (c.driver.isKw1281()) {
        for (const std::string& line : lines)
            c.out.line(line);
        return;
    }
    const auto details =
        faultDetailLines(lines, reading.details.value_or(std::vector<FaultDetail>{}), c.programDir);
    doc["details"] = details;
    for (const std::string& line : details.empty() ? lines : details)
        c.out.line(line);
}

ExitStatus putFaults(CommandContext& c, const std::optional<FaultReading>& reading) {
    if (!reading) return refused("Nie udało się odczytać kodów błędów. Spróbuj ponownie.");
    putFaultReading(c, *reading);
    leaveUnit(c.driver, c.driver.isKw1281() ? Kw1281Idle : Kwp2000Idle);
    return ExitDone;
}

uint16_t idleRequest(const SessionDriver& driver) {
    return driver.isKw1281() ? Kw1281Idle : Kwp2000Idle;
}

// The labels of the readiness screen's rows.
constexpr std::array<std::string_view, 8> kReadinessRows{"Katalizator",
                                                         "Ogrzewanie katalizatora",
                                                         "Odpowietrzenie zbiornika paliwa",
                                                         "Układ napowietrzania spalin",
                                                         "Klimatyzacja",
                                                         "Sondy lambda",
                                                         "Ogrzewanie sond lambda",
                                                         "Recyrkulacja spalin"};

// A number the coding screen takes from the unit's identification text: a text
// that is no number counts as 0, and the field's range holds.
uint32_t fieldValue(const std::optional<std::string>& option, std::string_view unitText,
                    uint32_t max, std::string_view what) {
    if (option) return parseNumber(*option, 0, max, what);
    uint32_t value = 0;
    std::from_chars(unitText.data(), unitText.data() + unitText.size(), value);
    return std::min(value, max);
}

std::string longCodingInput(std::string text) {
    if (text.empty() ||
        !std::ranges::all_of(text, [](unsigned char c) { return std::isxdigit(c); }))
        throw usageError("Nieprawidłowe kodowanie długie: " + text + " (cyfry szesnastkowe)");
    if (text.size() % 2 != 0) throw usageError("Ilość liczb dla kodowania musi być parzysta!");
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Stores the new coding for request 11 or 91.
void storeCodingInput(CommandContext& c) {
    DiagSession& s = c.driver.session();
    const ControlUnitIdentification& id = c.driver.identification();
    const std::string& value = c.line.arguments.at(1);
    if (c.driver.isKw1281()) {
        if (c.line.has("--importer") || c.line.has("--device"))
            throw usageError("Opcje --importer i --device dotyczą sterowników KWP2000 i CAN");
        s.codingValueInput = parseNumber(value, 0, 32767, "kodowanie");
        s.workshopCodeInput = c.line.has("--wsc")
                                  ? parseNumber(*c.line.option("--wsc"), 0, 65535, "WSC")
                                  : id.workshopCodeValue;
        return;
    }
    requireFunction(id.codingForm != CodingForm::None, "07 - Kodowanie");
    if (id.codingForm == CodingForm::Long)
        s.codingInput = longCodingInput(value);
    else
        s.codingValueInput = parseNumber(value, 0, 8388607, "kodowanie");
    s.workshopCodeInput = fieldValue(c.line.option("--wsc"), id.workshopCode, 99999, "WSC");
    s.importerInput = static_cast<uint16_t>(
        fieldValue(c.line.option("--importer"), id.importer, 999, "numer importera"));
    s.deviceNumberInput =
        fieldValue(c.line.option("--device"), id.deviceNumber, 99999, "numer urządzenia");
}

struct ExtendedGroupLines {
    std::string_view heading;
    std::vector<std::string_view> labels;
    bool emptyLineAfter = true;
};

// In the order of the groups in ControlUnitIdentification::extended.
const std::array<ExtendedGroupLines, 6>& extendedGroupLines() {
    static const std::array<ExtendedGroupLines, 6> groups{{
        {"Informacje dodatkowe:",
         {"   Numer seryjny: ", "   Identyfikacja: ", "   Data: ", "   Korekta: ",
          "   Numer stanowiska kontr. ", "   Numer fabryczny: "}},
        {"Status pamięci Flash:",
         {"   Status programowania: ", "   Próby programowania: ", "   Próby udane: ",
          "   Wymagane warunki: ", "   Typ programatora: ", "   Data programowania: "}},
        {"Status programu:", {"   Wersja oprogramowania: ", "   Nr id oprogramowania: "}},
        {"Informacje o sprzęcie:",
         {"   Numer urządzenia: ", "   Numer serii: ", "   Typ blokady: "}},
        {"Identyfikacja samochodu:", {"    Kod silnika: "}},
        {"Identyfikacja samochodu:", {"    Numer VIN:"}, false},
    }};
    return groups;
}

std::vector<std::string> extendedIdentificationLines(const ControlUnitIdentification& id) {
    std::vector<std::string> lines;
    for (size_t g = 0; g < id.extended.size(); ++g) {
        if (!id.extended[g].present) continue;
        const ExtendedGroupLines& group = extendedGroupLines()[g];
        lines.emplace_back(group.heading);
        for (size_t i = 0; i < group.labels.size(); ++i)
            lines.push_back(std::string(group.labels[i]) + id.extended[g].texts[i]);
        if (group.emptyLineAfter) lines.emplace_back();
    }
    return lines;
}

}  // namespace

ExitStatus identifyCommand(CommandContext& c) {
    connectToUnit(c, parseAddress(address(c)));
    const ControlUnitIdentification& id = c.driver.identification();
    nlohmann::json& doc = c.out.document();
    doc["protocol"] = protocolName(c.driver.protocol());
    doc["partNumber"] = id.partNumber;
    doc["component"] = id.componentText;
    doc["coding"] = id.coding;
    doc["wsc"] = id.workshopCode;
    doc["importer"] = id.importer;
    doc["extra"] = nlohmann::json::array();
    c.out.line("Numer identyfikacyjny: " + id.partNumber);
    c.out.line("Komponent: " + id.componentText);
    c.out.line("Kodowanie: " + id.coding);
    c.out.line("WSC lub numer Bosch: " + id.workshopCode);
    if (!c.driver.isKw1281()) c.out.line("Importer: " + id.importer);
    for (const std::string& extra : id.extraLines) {
        if (extra.empty()) continue;
        doc["extra"].push_back(extra);
        c.out.line("Dodatkowe informacje: " + extra);
    }
    c.driver.endSession();
    return ExitDone;
}

ExitStatus faultsCommand(CommandContext& c) {
    connectToUnit(c, parseAddress(address(c)));
    return putFaults(c, readFaults(c.driver));
}

ExitStatus clearFaultsCommand(CommandContext& c) {
    connectToUnit(c, parseAddress(address(c)));
    if (!clearFaults(c.driver))
        return refused("Nie udało się skasować kodów błędów. Spróbuj ponownie.");
    return putFaults(c, awaitFaults(c.driver));
}

ExitStatus readinessCommand(CommandContext& c) {
    const uint8_t unit = parseAddress(address(c));
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    const bool engineAddress = unit == 0x01 || unit == 0x11 || unit == 0x21 || unit == 0x31;
    requireFunction(d.session().available.hasReadiness == 1 && engineAddress, "15 - Kod gotowości");
    d.request(d.isKw1281() ? Kw1281ReadReadiness : Kwp2000ReadReadiness);
    const PostedEvent answer =
        d.waitFor({EvKw1281Readiness, EvKw1281NoReadiness, EvReadiness, EvNoReadiness});
    if (answer.code == EvKw1281NoReadiness || answer.code == EvNoReadiness)
        return refused("Kod gotowości nie jest dostępny!");
    const EventResults& r = answer.results;
    c.out.document()["code"] = r.readinessCode;
    c.out.document()["results"] = r.readinessResults;
    c.out.line("Kod gotowości: " + r.readinessCode);
    for (size_t row = 0; row < kReadinessRows.size(); ++row)
        c.out.line(std::string(kReadinessRows[row]) + ": " + r.readinessResults[row]);
    leaveUnit(d, idleRequest(d));
    return ExitDone;
}

ExitStatus loginCommand(CommandContext& c) {
    const uint8_t unit = parseAddress(address(c));
    const auto code = static_cast<uint16_t>(parseNumber(c.line.arguments.at(1), 0, 65535, "login"));
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    requireFunction(d.session().available.hasLogin == 1, "16 - Logowanie");
    d.session().loginCode = code;
    d.request(d.isKw1281() ? Kw1281Login : Kwp2000Login);
    const PostedEvent answer =
        d.waitFor({EvKw1281LoginAccepted, EvKw1281LoginRefused, EvLoginAccepted, EvLoginRefused});
    const bool accepted = answer.code == EvKw1281LoginAccepted || answer.code == EvLoginAccepted;
    c.out.document()["accepted"] = accepted;
    leaveUnit(d, idleRequest(d));
    if (!accepted)
        return refused(d.isKw1281() ? "Sterownik nie przyjął przesłanej wartość Login!"
                                    : "Sterownik nie przyjął przesłanej wartości login!");
    c.out.line(d.isKw1281() ? "Sterownik przyjął przesłaną wartość Login!"
                            : "Sterownik przyjął przesłaną wartość login!");
    return ExitDone;
}

ExitStatus codingCommand(CommandContext& c) {
    connectToUnit(c, parseAddress(address(c)));
    SessionDriver& d = c.driver;
    requireFunction(d.session().available.hasCoding == 1, "07 - Kodowanie");
    storeCodingInput(c);
    d.request(d.isKw1281() ? Kw1281WriteCoding : Kwp2000WriteCoding);
    const PostedEvent answer =
        d.waitFor({EvKw1281CodingAccepted, EvCodingAccepted, EvCodingRefused});
    const bool accepted = answer.code != EvCodingRefused;
    c.out.document()["accepted"] = accepted;
    if (!accepted) {
        leaveUnit(d, idleRequest(d));
        return refused("Nowa wartość kodowania nie została przyjęta przez sterownik!");
    }
    c.out.line("Nowa wartość kodowania została przyjęta przez sterownik!");
    // The session identifies the unit again by itself before it goes idle.
    d.waitIdle();
    const ControlUnitIdentification& id = d.identification();
    const std::string& coding = id.codingForm == CodingForm::Long ? id.longCoding : id.coding;
    c.out.document()["coding"] = coding;
    c.out.line("Kodowanie: " + coding);
    d.endSession();
    return ExitDone;
}

ExitStatus extendedIdentificationCommand(CommandContext& c) {
    connectToUnit(c, parseAddress(address(c)));
    SessionDriver& d = c.driver;
    requireFunction(d.session().available.hasExtendedIdentification == 1, "Informacje dodatk.");
    d.request(Kwp2000ReadExtendedIdentification);
    const PostedEvent answer = d.waitFor({EvExtendedIdentification, EvNoExtendedIdentification});
    if (answer.code == EvNoExtendedIdentification)
        return refused("Nie udało się odczytać dodatkowych informacji o sterowniku!");
    const auto lines = extendedIdentificationLines(answer.results.identification);
    c.out.document()["lines"] = lines;
    for (const std::string& line : lines)
        c.out.line(line);
    leaveUnit(d, Kwp2000Idle);
    return ExitDone;
}

}  // namespace hd::cli
