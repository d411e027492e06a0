// The commands that read or change one thing of a unit: identification,
// readiness code, login and the extended identification.

#include <string>
#include <vector>

#include "data/readiness.h"
#include "record/extended_identification_lines.h"
#include "tools/cli/command_context.h"

namespace hd::cli {

// The identification comes from the identification events that the driver recorded while it
// connected, not from a request made here.
ExitStatus identifyCommand(CommandContext& c) {
    connectToUnit(c, unitAddress(c));
    const ControlUnitIdentification& id = c.driver.identification();
    nlohmann::json& doc = c.out.document();
    doc["protocol"] = protocolName(c.driver.protocol());
    doc["partNumber"] = id.partNumber;
    doc["component"] = id.componentText;
    doc["coding"] = id.coding;
    doc["wsc"] = id.workshopCode;
    doc["importer"] = id.importer;
    // The key is set to an empty array first, so the document has "extra" even when every extra
    // line is empty.
    doc["extra"] = nlohmann::json::array();
    c.out.line("Numer identyfikacyjny: " + id.partNumber);
    c.out.line("Komponent: " + id.componentText);
    c.out.line("Kodowanie: " + id.coding);
    c.out.line("WSC lub numer Bosch: " + id.workshopCode);
    // The importer is printed only for KWP2000 units, but the document always carries it.
    if (!c.driver.isKw1281()) c.out.line("Importer: " + id.importer);
    for (const std::string& extra : id.extraLines) {
        if (extra.empty()) continue;
        doc["extra"].push_back(extra);
        c.out.line("Dodatkowe informacje: " + extra);
    }
    // Unlike the other commands, this one ends the unit's session outright instead of returning to
    // idle.
    c.driver.endSession();
    return ExitDone;
}

ExitStatus readinessCommand(CommandContext& c) {
    const uint8_t unit = unitAddress(c);
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    // The readiness code is refused for any other address, even when the unit reports the function
    // as available.
    const bool engineAddress = unit == 0x01 || unit == 0x11 || unit == 0x21 || unit == 0x31;
    requireFunction(d.session().available.hasReadiness == 1 && engineAddress, "15 - Kod gotowości");
    // The request is chosen by protocol, and the wait accepts the answers of both protocols.
    d.request(d.isKw1281() ? Kw1281ReadReadiness : Kwp2000ReadReadiness);
    const PostedEvent answer =
        d.waitFor({EvKw1281Readiness, EvKw1281NoReadiness, EvReadiness, EvNoReadiness});
    // This returns without leaveUnit; the driver's destructor then ends the session that is still
    // open.
    if (answer.code == EvKw1281NoReadiness || answer.code == EvNoReadiness)
        return refused("Kod gotowości nie jest dostępny!");
    const EventResults& r = answer.results;
    c.out.document()["code"] = r.readinessCode;
    c.out.document()["results"] = r.readinessResults;
    c.out.line("Kod gotowości: " + r.readinessCode);
    // readinessResults needs at least as many entries as there are row names.
    for (size_t row = 0; row < kReadinessRowNames.size(); ++row)
        c.out.line(std::string(kReadinessRowNames[row]) + ": " + r.readinessResults[row]);
    leaveUnit(d, idleRequest(d));
    return ExitDone;
}

ExitStatus loginCommand(CommandContext& c) {
    const uint8_t unit = unitAddress(c);
    // The code is parsed before connecting, so a bad argument fails without touching the unit. Its
    // range makes the cast to uint16_t exact.
    const auto code = static_cast<uint16_t>(parseNumber(c.line.arguments.at(1), 0, 65535, "login"));
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    requireFunction(d.session().available.hasLogin == 1, "16 - Logowanie");
    d.request(d.isKw1281() ? Kw1281Login : Kwp2000Login, {.loginCode = code});
    const PostedEvent answer =
        d.waitFor({EvKw1281LoginAccepted, EvKw1281LoginRefused, EvLoginAccepted, EvLoginRefused});
    const bool accepted = answer.code == EvKw1281LoginAccepted || answer.code == EvLoginAccepted;
    c.out.document()["accepted"] = accepted;
    // The unit is left before the outcome is reported, so both the accepted and the refused path
    // return the session to idle.
    leaveUnit(d, idleRequest(d));
    if (!accepted)
        return refused(d.isKw1281() ? "Sterownik nie przyjął przesłanej wartość Login!"
                                    : "Sterownik nie przyjął przesłanej wartości login!");
    c.out.line(d.isKw1281() ? "Sterownik przyjął przesłaną wartość Login!"
                            : "Sterownik przyjął przesłaną wartość login!");
    return ExitDone;
}

ExitStatus extendedIdentificationCommand(CommandContext& c) {
    connectToUnit(c, unitAddress(c));
    SessionDriver& d = c.driver;
    requireFunction(d.session().available.hasExtendedIdentification == 1, "Informacje dodatk.");
    // Only the KWP2000 request exists for this command; the availability flag is the only gate.
    d.request(Kwp2000ReadExtendedIdentification);
    const PostedEvent answer = d.waitFor({EvExtendedIdentification, EvNoExtendedIdentification});
    if (answer.code == EvNoExtendedIdentification)
        return refused("Nie udało się odczytać dodatkowych informacji o sterowniku!");
    // This event is not one of the identification events that waitFor records, so the connect-time
    // identification() is left unchanged.
    const auto lines = extendedIdentificationLines(answer.results.identification);
    c.out.document()["lines"] = lines;
    for (const std::string& line : lines)
        c.out.line(line);
    leaveUnit(d, Kwp2000Idle);
    return ExitDone;
}

}  // namespace hd::cli
