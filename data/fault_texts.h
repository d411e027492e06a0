#pragma once
// Texts that depend on a number a control unit sends: fault descriptions and
// status texts, names of tested elements, blink-code descriptions and the texts
// of type-37 values. They come from the data files beside the program; nothing
// is cached, every lookup reads its file again from the start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hd {

inline constexpr std::string_view kFaultTextsFile = "Codes.dat";
inline constexpr std::string_view kObdFaultTextsFile = "CodesObd2.dat";
inline constexpr std::string_view kSlowCodeTextsFile = "SLCodes.dat";
inline constexpr std::string_view kParam37TextsFile = "Param37.dat";

// The report lines that the fault screen, the vehicle scan and the printout share.
using FaultReportLines = std::vector<std::string>;

// The fault list of a unit as the diagnostic services stored it.
struct FaultRecordView {
    uint32_t count = 0;
    std::span<const uint32_t> codes;  // 16-bit fault numbers
    std::span<const uint8_t> status;  // the status byte that came with each code
    bool obdCodeFormat = false;       // the unit reports its numbers in OBD form
};

// "P0100" for 0x0100, "U0123" for 0xC123.
std::string formatObdCode(uint16_t faultNumber);
// 0x0100 for "P0100", 0xC123 for "U0123"; nothing for a text of another form.
std::optional<uint16_t> obdCodeNumber(std::string_view code);
// The description of a code in the OBD form ("P0301"); empty when there is none.
std::string obdCodeText(std::string_view code, const std::filesystem::path& programDir);
// The number in decimal, at least five digits ("00005").
std::string faultKey(uint32_t number);
// "7" and the status in four decimal digits ("70035").
std::string faultStatusKey(uint8_t status);

// Builds the fault list into `lines`: after emptying it when `clear` is set,
// otherwise after the lines already there (the scan collects several units).
void composeFaultList(const FaultRecordView& faults, const std::filesystem::path& programDir,
                      FaultReportLines& lines, bool clear);

// Which output test screen shows an element: they word a missing name apart.
enum class OutputTestScreen { Kw1281, Kwp2000 };

// The element numbers by which a unit reports that its sequence has ended.
inline constexpr bool endsOutputTests(uint32_t element) {
    return element == 1195 || element == 6911;
}

// The name of a tested element: its text with the first letter in upper case
// and everything from the first ":" on removed, or the key and a note that the
// element has no description.
std::string testedElementName(uint32_t element, OutputTestScreen screen, bool obdCodeFormat,
                              const std::filesystem::path& programDir);

// The four blink digits joined in decimal ("2312").
std::string slowCodeKey(std::span<const uint8_t> digits);
// The list line of one blink code. "0000" ends a reading and is no code: it
// gives the empty text without a lookup.
std::string slowCodeLine(std::string_view key, const std::filesystem::path& programDir);

// A value of this formula type stands for a text of "Param37.dat".
inline constexpr uint8_t kTextValueType = 37;

// The text a type-37 value stands for (empty when none).
std::string param37Text(std::string_view valueText, const std::filesystem::path& programDir);

}  // namespace hd
