/*
 * Interleaves a fault list with the details stored per fault. It keeps the first two lines of the
 * fault list, then places after fault line i+2 that fault's stored texts and environment values.
 * The fault lines are assumed to be in the same order as the details.
 */
#include "record/fault_detail_lines.h"

#include <array>
#include <string_view>

namespace hd {
namespace {

// In the order of FaultDetail::Item.
constexpr std::array<std::string_view, FaultDetail::kItemCount> kDetailLabels{
    "       Status: ",   "       Priorytet: ", "       Częstość: ", "       Licznik: ",
    "       Przebieg: ", "       Znacznik: ",  "       Czas: ",     "       Data: "};
constexpr std::string_view kDetailIndent = "       ";

}  // namespace

FaultDetailLines faultDetailLines(const FaultReportLines& faultLines,
                                  std::span<const FaultDetail> details,
                                  const std::filesystem::path& programDir) {
    FaultDetailLines lines;
    // The fault list must hold the count line, the empty line and one line per detail. With 3
    // details it needs at least 5 lines, or the result stays empty.
    if (details.empty() || faultLines.size() < 2 + details.size()) return lines;
    lines.assign(faultLines.begin(), faultLines.begin() + 2);  // the count and an empty line
    for (size_t i = 0; i < details.size(); ++i) {
        const FaultDetail& detail = details[i];
        lines.push_back(faultLines[i + 2]);
        // Without a valid environment block no stored texts are shown. With one, only the items
        // the unit marked as present are shown.
        for (size_t item = 0; detail.valid && item < FaultDetail::kItemCount; ++item)
            if (detail.present[item])
                lines.push_back(std::string(kDetailLabels[item]) + detail.texts[item]);
        // Bounded by both the announced count and the vector's size, so a count larger than the
        // stored values cannot index past them.
        for (size_t v = 0; v < detail.valueCount && v < detail.values.size(); ++v) {
            const MeasuredValue& value = detail.values[v];
            lines.push_back(std::string(kDetailIndent) +
                            (value.type == kTextValueType
                                 ? param37Text(value.valueText, programDir)
                                 : value.name + ": " + value.valueText + value.unit));
        }
    }
    return lines;
}

}  // namespace hd
