/*
 * Formats measured values two ways. valueLine builds one line for a person from a description, the
 * shown value text and the unit. valuesJson lists each value's raw fields for machine output.
 */
#include "tools/cli/value_texts.h"

#include "data/fault_texts.h"

namespace hd::cli {
std::string valueLine(std::string_view description, const MeasuredValue& value,
                      const std::filesystem::path& programDir) {
    // A value without a description (a text value, for one) stands alone.
    std::string line = description.empty() || description == "-"
                           ? shownValueText(value, programDir)
                           : std::string(description) + ": " + shownValueText(value, programDir);
    // A unit that is empty or "-" is left off. So "Speed" with unit "km/h" gives "Speed: <shown
    // text> km/h", while a unitless value ends after its text.
    if (!value.unit.empty() && value.unit != "-") line += " " + value.unit;
    return line;
}

nlohmann::json valuesJson(std::span<const MeasuredValue> values) {
    nlohmann::json array = nlohmann::json::array();
    for (const MeasuredValue& value : values)
        array.push_back({{"type", value.type},
                         {"name", value.name},
                         {"value", value.valueText},
                         {"unit", value.unit}});
    return array;
}

}  // namespace hd::cli
