#pragma once
// The text a measuring value is shown with, on a screen as in harmodyne-cli:
// a type-37 value the text "Param37.dat" gives it, any other its own text with
// a decimal comma; and the number such a text stands for, to chart it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "data/measured_value.h"

namespace hd {

// The first "." of a value text becomes ",".
std::string withDecimalComma(std::string text);

// The shown text of one value; reads "Param37.dat" for a type-37 value.
std::string shownValueText(const MeasuredValue& value, const std::filesystem::path& programFolder);

// The number a shown value text stands for: digits and at most one comma, with
// an optional leading "-" that does not stand alone. Nothing for any other text.
std::optional<double> shownNumber(std::string_view text);

// The number a measuring value is charted with: its shown text as a number,
// nothing for a bit pattern, which is a text however many digits it has.
std::optional<double> chartedNumber(const MeasuredValue& value, std::string_view shownText);

// Shown texts for a screen that gets a value with every answer: the file is
// read once per code, not on every answer.
class ShownValueTexts {
public:
    explicit ShownValueTexts(std::filesystem::path programFolder)
        : programFolder_(std::move(programFolder)) {}
    std::string of(const MeasuredValue& value);

private:
    std::filesystem::path programFolder_;
    std::unordered_map<std::string, std::string> param37_;
};

}  // namespace hd
