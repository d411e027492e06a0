#pragma once
// Measuring values as harmodyne-cli shows them: for a person with the
// program's value texts and decimal comma, in JSON exactly as the formula
// interpreter wrote them.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "data/fault_texts.h"
#include "data/measured_value.h"

namespace hd::cli {

// The first "." of a value text becomes ",".
std::string withDecimalComma(std::string text);

// The text a screen shows: type 37 from "Param37.dat", any other with a decimal comma.
std::string shownValueText(const MeasuredValue& value, const std::filesystem::path& programDir);

// "description: value unit"; the value alone when there is no description ("-").
std::string valueLine(std::string_view description, const MeasuredValue& value,
                      const std::filesystem::path& programDir);

// {"type", "name", "value", "unit"} of each value.
nlohmann::json valuesJson(std::span<const MeasuredValue> values);

}  // namespace hd::cli
