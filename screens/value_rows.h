#pragma once
// What the value rows of the live-data screens make of a measuring value: the
// text shown, whether it is a number to chart, and the description the unit's
// label file gives the row.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "data/label_files.h"
#include "data/measured_value.h"

namespace hd {

// The first "." of a value text becomes ",".
std::string withDecimalComma(std::string text);

// The number a shown value text stands for: digits and at most one comma, with
// an optional leading "-" that does not stand alone. Nothing for any other text.
std::optional<double> shownNumber(std::string_view text);

// The shown texts of values: a type-37 value the text "Param37.dat" gives it,
// any other its own text with a decimal comma. The file is read once per code,
// not on every answer.
class ShownValueTexts {
public:
    explicit ShownValueTexts(std::filesystem::path programFolder)
        : programFolder_(std::move(programFolder)) {}
    std::string of(const MeasuredValue& value);

private:
    std::filesystem::path programFolder_;
    std::unordered_map<std::string, std::string> param37_;
};

// The descriptions of a unit's measuring-block rows from its ".ety" file.
class BlockRowLabels {
public:
    // Finds the file of the unit with this identification number.
    void find(std::string_view partNumber, const std::filesystem::path& programFolder);
    bool found() const { return file_.has_value(); }
    // Field `field` (1 to 4) of block `block`: the label's description and
    // hint, or the quantity name for both without a file or a label.
    BlockFieldDescription describe(uint32_t block, unsigned field,
                                   std::string_view quantityName) const;

private:
    std::optional<std::filesystem::path> file_;
};

}  // namespace hd
