#pragma once
// Report files (".dts"): a fault report saved to be printed later. The file
// holds the vehicle data, the unit's identification and the fault lines; the
// printout's header lines are not in it, they come from the configuration
// when the file is printed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hd {

// What a report shows besides its header lines. Texts are UTF-8.
struct ReportContent {
    std::string date;
    std::string make;
    std::string registration;
    std::string mileage;
    std::string unit;  // part number, ", " and component text
    std::string workshopCode;
    std::string coding;
    std::vector<std::string> faultLines;

    bool operator==(const ReportContent&) const = default;
};

// Where the fault lines come from. A slow-code report has no unit lines, and
// its first fault line is the slow-code screen's count line.
enum class ReportSource { FaultCodes, SlowCodes };

// The bytes of the report file. Lines end in CR LF and every value is followed
// by a blank. The fault lines end in CR CR LF: the earlier program wrote the
// fault screen's text, whose lines already ended in CR LF, through a text-mode
// file, and stored files are read with that in mind. A line break inside a
// value becomes a blank, so that it cannot move the lines after it.
std::string reportFileBytes(const ReportContent& content, ReportSource source);

// The longest line the reader takes at once, in characters: a longer line is
// read in pieces of this length, each piece counting as a line of its own, as
// the earlier program's fixed line buffers did. The line end is not counted.
inline constexpr size_t kReportInfoLineLimit = 149;
inline constexpr size_t kReportFaultLineLimit = 499;
// Larger files are not report files; reading stops before holding them.
inline constexpr std::uintmax_t kReportFileSizeLimit = 1 << 20;

// The content of a report file's bytes. The seven lines after "[info]" are the
// seven values, taken as they are (a "[faults]" among them too, after which
// the faults are not read); every line after "[faults]" is a fault line but
// the blank that closes the list; other lines are skipped. Line ends (LF,
// CR LF, CR CR LF) are not part of the texts. A line that is not valid UTF-8
// is read as Windows-1250, the code page of files written by the earlier program.
ReportContent parseReportFile(std::string_view bytes);

// nullopt when the file cannot be read or is larger than kReportFileSizeLimit.
std::optional<ReportContent> readReportFile(const std::filesystem::path& path);

}  // namespace hd
