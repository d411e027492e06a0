#include "tools/cli/fault_reading.h"

#include <array>
#include <string_view>

#include "data/fault_texts.h"
#include "tools/cli/value_texts.h"

namespace hd::cli {
namespace {

// In the order of FaultDetail::Item.
constexpr std::array<std::string_view, FaultDetail::kItemCount> kDetailLabels{
    "       Status: ",   "       Priorytet: ", "       Częstość: ", "       Licznik: ",
    "       Przebieg: ", "       Znacznik: ",  "       Czas: ",     "       Data: "};
constexpr std::string_view kDetailIndent = "       ";

}  // namespace

std::optional<FaultReading> readFaults(SessionDriver& driver) {
    driver.request(driver.isKw1281() ? Kw1281ReadFaultCodes : Kwp2000ReadFaultCodes);
    return awaitFaults(driver);
}

bool clearFaults(SessionDriver& driver) {
    driver.request(driver.isKw1281() ? Kw1281ClearFaultCodes : Kwp2000ClearFaultCodes);
    const PostedEvent answer = driver.waitFor(
        {EvKw1281FaultsCleared, EvKw1281ClearFailed, EvFaultsCleared, EvClearFailed});
    return answer.code == EvKw1281FaultsCleared || answer.code == EvFaultsCleared;
}

std::optional<FaultReading> awaitFaults(SessionDriver& driver) {
    PostedEvent list =
        driver.waitFor({EvKw1281Faults, EvKw1281FaultsFailed, EvFaults, EvFaultsFailed});
    if (list.code == EvKw1281FaultsFailed || list.code == EvFaultsFailed) return std::nullopt;
    FaultReading reading{std::move(list.results.faults), std::nullopt};
    if (list.code == EvFaults) {
        // The details follow in the same pass; a unit that refuses them posts
        // nothing, and the session goes back to its keep-alive.
        PostedEvent details = driver.waitFor({EvFaultDetails, EvLinkAlive});
        if (details.code == EvFaultDetails)
            reading.details = std::move(details.results.faultDetails);
    }
    return reading;
}

std::vector<std::string> faultDetailLines(const std::vector<std::string>& faultLines,
                                          const std::vector<FaultDetail>& details,
                                          const std::filesystem::path& programDir) {
    std::vector<std::string> lines;
    if (details.empty() || faultLines.size() < 2 + details.size()) return lines;
    lines.assign(faultLines.begin(), faultLines.begin() + 2);  // the count and an empty line
    for (size_t i = 0; i < details.size(); ++i) {
        const FaultDetail& detail = details[i];
        lines.push_back(faultLines[i + 2]);
        for (size_t item = 0; detail.valid && item < FaultDetail::kItemCount; ++item)
            if (detail.present[item])
                lines.push_back(std::string(kDetailLabels[item]) + detail.texts[item]);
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

}  // namespace hd::cli
