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
#include "data/shown_values.h"

namespace hd::cli {

// "description: value unit"; the value alone when there is no description ("-").
std::string valueLine(std::string_view description, const MeasuredValue& value,
                      const std::filesystem::path& programDir);

// {"type", "name", "value", "unit"} of each value.
nlohmann::json valuesJson(std::span<const MeasuredValue> values);

}  // namespace hd::cli
