// coding: sends a new coding, with the workshop code (and on KWP2000 and CAN
// units the importer and device numbers) that go with it.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "link/kwp2000/kwp2000_services.h"
#include "tools/cli/command_context.h"

namespace hd::cli {
namespace {

// A number the coding screen takes from the unit's identification text: a text
// that is no number counts as 0, and the field's range holds.
uint32_t fieldValue(const std::optional<std::string>& option, std::string_view unitText,
                    uint32_t max, std::string_view what) {
    if (option) return parseNumber(*option, 0, max, what);
    uint32_t value = 0;
    std::from_chars(unitText.data(), unitText.data() + unitText.size(), value);
    return std::min(value, max);
}

bool allHexDigits(std::string_view text) {
    return !text.empty() &&
           std::ranges::all_of(text, [](unsigned char c) { return std::isxdigit(c); });
}

// The checks of a long coding that hold whatever the unit: hexadecimal digits,
// an even number of them, no more than one request takes.
void checkLongCoding(const std::string& text) {
    if (!allHexDigits(text))
        throw usageError("Nieprawidłowe kodowanie długie: " + text + " (cyfry szesnastkowe)");
    if (text.size() % 2 != 0) throw usageError("Ilość liczb dla kodowania musi być parzysta!");
    if (const auto tooLong = kwp2000::longCodingTooLong(text.size())) throw usageError(*tooLong);
}

std::string longCodingInput(std::string text) {
    checkLongCoding(text);
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The new coding for request 11 or 91.
CodingInput codingInput(CommandContext& c) {
    const ControlUnitIdentification& id = c.driver.identification();
    const std::string& value = c.line.arguments.at(1);
    CodingInput input;
    if (c.driver.isKw1281()) {
        if (c.line.has("--importer") || c.line.has("--device"))
            throw usageError("Opcje --importer i --device dotyczą sterowników KWP2000 i CAN");
        input.value = parseNumber(value, 0, 32767, "kodowanie");
        input.workshopCode = c.line.has("--wsc")
                                 ? parseNumber(*c.line.option("--wsc"), 0, 65535, "WSC")
                                 : id.workshopCodeValue;
        return input;
    }
    requireFunction(id.codingForm != CodingForm::None, "07 - Kodowanie");
    if (id.codingForm == CodingForm::Long)
        input.longCoding = longCodingInput(value);
    else
        input.value = parseNumber(value, 0, 8388607, "kodowanie");
    input.workshopCode = fieldValue(c.line.option("--wsc"), id.workshopCode, 99999, "WSC");
    input.importer = static_cast<uint16_t>(
        fieldValue(c.line.option("--importer"), id.importer, 999, "numer importera"));
    input.deviceNumber =
        fieldValue(c.line.option("--device"), id.deviceNumber, 99999, "numer urządzenia");
    return input;
}

// Refuses, before the unit is asked anything, what is wrong for every unit:
// a coding that is neither a decimal number nor hexadecimal digits (a text
// with letters can only be a long coding, so its checks apply at once), a
// coding longer than any unit takes, and a field beyond its widest range.
// The unit's coding form and protocol narrow these after connecting.
void checkArguments(const CommandLine& line) {
    const std::string& value = line.arguments.at(1);
    const bool decimal = !value.empty() && std::ranges::all_of(value, [](unsigned char c) {
        return std::isdigit(c);
    });
    if (!decimal && !allHexDigits(value))
        throw usageError("Nieprawidłowe kodowanie: " + value +
                         " (liczba dziesiętna lub cyfry szesnastkowe)");
    if (!decimal || kwp2000::longCodingTooLong(value.size())) checkLongCoding(value);
    if (const auto wsc = line.option("--wsc")) parseNumber(*wsc, 0, 99999, "WSC");
    if (const auto importer = line.option("--importer"))
        parseNumber(*importer, 0, 999, "numer importera");
    if (const auto device = line.option("--device"))
        parseNumber(*device, 0, 99999, "numer urządzenia");
}

}  // namespace

ExitStatus codingCommand(CommandContext& c) {
    const uint8_t unit = unitAddress(c);
    checkArguments(c.line);
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    requireFunction(d.session().available.hasCoding == 1, "07 - Kodowanie");
    d.request(d.isKw1281() ? Kw1281WriteCoding : Kwp2000WriteCoding, {.coding = codingInput(c)});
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

}  // namespace hd::cli
