/*
 * Turns a measuring value into its shown text, and that text back into a number for charting.
 * Type-37 values get their text through param37Text, others a decimal comma; ShownValueTexts keeps
 * each looked-up text by raw value text, so a repeated answer does not call param37Text again.
 */
#include "data/shown_values.h"

#include <charconv>

#include "data/fault_texts.h"
#include "data/formula_table.h"

namespace hd {

std::string withDecimalComma(std::string text) {
    const auto point = text.find('.');
    // Only the first point changes: "1.2.3" becomes "1,2.3".
    if (point != std::string::npos) text[point] = ',';
    return text;
}

std::string shownValueText(const MeasuredValue& value, const std::filesystem::path& programFolder) {
    if (value.type == kTextValueType) return param37Text(value.valueText, programFolder);
    return withDecimalComma(value.valueText);
}

std::optional<double> shownNumber(std::string_view text) {
    std::string number(text);
    // The minus sign is skipped by the digit check but kept for from_chars: "-12,5" becomes
    // "-12.5" and yields -12.5.
    const size_t digitsFrom = !number.empty() && number[0] == '-' ? 1 : 0;
    if (number.size() <= digitsFrom) return std::nullopt;
    size_t commas = 0;
    for (size_t i = digitsFrom; i < number.size(); ++i) {
        if (number[i] == ',') {
            number[i] = '.';
            ++commas;
        } else if (number[i] < '0' || number[i] > '9') {
            return std::nullopt;
        }
    }
    // A text of more commas ("1,2,3") or of commas alone is not charted.
    if (commas > 1 || number.size() == digitsFrom + commas) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

std::optional<double> chartedNumber(const MeasuredValue& value, std::string_view shownText) {
    // The type test comes first because a bit pattern such as "0110" would otherwise parse as 110.
    if (isBitPatternType(value.type)) return std::nullopt;
    return shownNumber(shownText);
}

std::string ShownValueTexts::of(const MeasuredValue& value) {
    if (value.type != kTextValueType) return withDecimalComma(value.valueText);
    // The cache key is the raw value text; on a miss param37Text is called once and its result
    // stored.
    auto known = param37_.find(value.valueText);
    if (known == param37_.end())
        known =
            param37_.emplace(value.valueText, param37Text(value.valueText, programFolder_)).first;
    return known->second;
}

}  // namespace hd
