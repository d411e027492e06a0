/*
 * Turns numbers that a control unit sends into report texts by building lookup keys and reading
 * them through lookupCodedText from the data files beside the program. faultKey and faultStatusKey
 * build the decimal keys. composeFaultList walks a stored fault record and picks the OBD or the
 * plain description file by the record's format flag. It appends one numbered line per code,
 * adding a status text only in the plain form. The remaining functions are single lookups with
 * their own fallbacks, and an empty lookup result always counts as no description.
 */
#include "data/fault_texts.h"

#include <algorithm>
#include <charconv>

#include "data/coded_text_file.h"

namespace hd {

namespace {

// Appended after the key when no text is found; testedElementName uses it only for the KW1281
// screen and writes a shorter note for KWP2000.
constexpr std::string_view kNoDescription = " - brak opisu kodu";

// Pads on the left to at least `width` digits and never cuts: 5 gives "00005", 123456 stays
// "123456".
std::string zeroPadded(uint32_t number, size_t width) {
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// An ASCII letter is changed in place; otherwise a leading Polish letter is replaced by its
// upper-case UTF-8 form, and any other first character is left as it is.
std::string upperCaseFirstLetter(std::string text) {
    if (text.empty()) return text;
    if (text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return text;
    }
    // Polish letters take more than one byte in UTF-8, so the whole prefix is matched and swapped
    // rather than one byte; entries with no upper-case form are skipped.
    for (const PolishLetter& letter : polishLetters()) {
        if (!letter.upperCaseUtf8.empty() && text.starts_with(letter.utf8))
            return std::string(letter.upperCaseUtf8) + text.substr(letter.utf8.size());
    }
    return text;
}

}  // namespace

// The top two bits choose the letter, bits 12 and 13 give a digit from 0 to 3, and the low twelve
// bits give three hex digits: 0xC123 has top bits 3, so 'U', then 0, 1, 2, 3, giving "U0123".
std::string formatObdCode(uint16_t faultNumber) {
    constexpr std::string_view kSystemLetters = "PCBU";
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string code(1, kSystemLetters[faultNumber >> 14]);
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned mask = shift == 12 ? 0x3 : 0xF;
        code += kHexDigits[(faultNumber >> shift) & mask];
    }
    return code;
}

std::optional<uint16_t> obdCodeNumber(std::string_view code) {
    constexpr std::string_view kSystemLetters = "PCBU";
    // An empty text is looked up as '?', which is no system letter, so it is rejected without
    // reading code[0].
    const size_t system = kSystemLetters.find(code.empty() ? '?' : code[0]);
    if (code.size() != 5 || system == std::string_view::npos || code[1] > '3') return std::nullopt;
    unsigned digits = 0;
    // from_chars stops at the first non-hex character, and the end check catches that: "P01G0" is
    // rejected.
    const auto [end, error] = std::from_chars(code.data() + 1, code.data() + 5, digits, 16);
    if (error != std::errc() || end != code.data() + 5) return std::nullopt;
    return static_cast<uint16_t>(system << 14 | digits);
}

std::string obdCodeText(std::string_view code, const std::filesystem::path& programDir) {
    const auto number = obdCodeNumber(code);
    // "P0100" becomes 256 and is looked up as "00256"; a malformed code gives the empty text
    // without opening the file.
    return number ? lookupCodedText(faultKey(*number), programDir / kObdFaultTextsFile) : "";
}

std::string faultKey(uint32_t number) {
    return zeroPadded(number, 5);
}

std::string faultStatusKey(uint8_t status) {
    // A byte has at most three digits, so the key is always five characters: 255 gives "70255".
    return "7" + zeroPadded(status, 4);
}

void composeFaultList(const FaultRecordView& faults, const std::filesystem::path& programDir,
                      FaultReportLines& lines, bool clear) {
    if (clear) lines.clear();
    // A zero count writes only the note that there are no codes and keeps whatever lines were
    // already there.
    if (faults.count == 0) {
        lines.emplace_back("Brak kodów - wykonać zwykłe czynności sprawdzające");
        return;
    }
    // A count beyond the stored entries (a unit claiming more faults than the
    // record holds) lists only what is there.
    const size_t entries =
        std::min({static_cast<size_t>(faults.count), faults.codes.size(), faults.status.size()});
    lines.push_back("Ilość kodów błędów: " + std::to_string(entries));
    lines.emplace_back();

    // The description file is chosen once per record; status texts always come from the plain file
    // and are added only when the record is not in OBD form.
    const std::filesystem::path descriptions =
        programDir / (faults.obdCodeFormat ? kObdFaultTextsFile : kFaultTextsFile);
    for (size_t i = 0; i < entries; ++i) {
        const std::string key = faultKey(faults.codes[i]);
        // Code 5 in plain form gives "1. 00005 - description - status"; in OBD form it gives "1.
        // 00005 P0005 - description".
        std::string line = std::to_string(i + 1) + ". " + key;
        if (faults.obdCodeFormat)
            line += " " + formatObdCode(static_cast<uint16_t>(faults.codes[i]));
        const std::string description = lookupCodedText(key, descriptions);
        if (description.empty()) {
            lines.push_back(line.append(kNoDescription));
            continue;
        }
        line += " - " + description;
        if (!faults.obdCodeFormat) {
            const std::string status =
                lookupCodedText(faultStatusKey(faults.status[i]), programDir / kFaultTextsFile);
            if (!status.empty()) line += " - " + status;
        }
        lines.push_back(std::move(line));
    }
}

std::string testedElementName(uint32_t element, OutputTestScreen screen, bool obdCodeFormat,
                              const std::filesystem::path& programDir) {
    const std::string key = faultKey(element);
    // The OBD file is read only for a KWP2000 screen with the OBD flag set; a KW1281 screen always
    // reads the plain file.
    const bool obdTexts = obdCodeFormat && screen == OutputTestScreen::Kwp2000;
    std::string text =
        lookupCodedText(key, programDir / (obdTexts ? kObdFaultTextsFile : kFaultTextsFile));
    if (text.empty())
        return key +
               std::string(screen == OutputTestScreen::Kw1281 ? kNoDescription : " - brak opisu");
    if (const size_t colon = text.find(':'); colon != std::string::npos) text.erase(colon);
    return upperCaseFirstLetter(std::move(text));
}

std::string slowCodeKey(std::span<const uint8_t> digits) {
    std::string key;
    for (uint8_t digit : digits)
        key += std::to_string(digit);
    return key;
}

std::string slowCodeLine(std::string_view key, const std::filesystem::path& programDir) {
    // An end-of-reading key gives the empty text before the file is opened, so the caller can tell
    // it apart from a code line.
    if (key == "0000") return {};
    const std::string text = lookupCodedText(key, programDir / kSlowCodeTextsFile);
    // A found text follows the key after one blank; a missing one is followed by the
    // no-description note.
    return std::string(key) + (text.empty() ? std::string(kNoDescription) : " " + text);
}

std::string param37Text(std::string_view valueText, const std::filesystem::path& programDir) {
    // The value text itself is the key, used as given without padding.
    return lookupCodedText(valueText, programDir / kParam37TextsFile);
}

}  // namespace hd
