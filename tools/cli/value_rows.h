#pragma once
// The value rows of the measuring-block and adaptation screens, for a person:
// each value under the description the unit's label file gives its row, or
// under its quantity name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/measured_value.h"
#include "recording/recorded_values.h"
#include "tools/cli/output.h"

namespace hd::cli {

class RowDescriptions {
public:
    // From the ".ety" file of the unit with this part number, if it has one.
    static RowDescriptions forBlocks(std::string_view partNumber,
                                     const std::filesystem::path& programDir);
    // From its ".adp" file.
    static RowDescriptions forAdaptation(std::string_view partNumber,
                                         const std::filesystem::path& programDir);

    // The description of row `row` (from 0) of block or channel `number`.
    std::string of(uint32_t number, size_t row, const MeasuredValue& value) const;

private:
    RowDescriptions() = default;
    RowDescriptions(std::filesystem::path file, bool adaptation)
        : file_(std::move(file)), adaptation_(adaptation) {}

    std::optional<std::filesystem::path> file_;
    bool adaptation_ = false;
};

// Whether the block is shown on the 10-field screen, as bare value texts.
bool showsTenFields(const std::vector<MeasuredValue>& values);

// The rows the 4-field screen fills: after a value of type 95 or 118 the
// following rows stay blank.
size_t shownRowCount(const std::vector<MeasuredValue>& values);

// The shown rows as the 4-field screen records them.
std::vector<RecordedValue> recordedValues(const std::vector<MeasuredValue>& values, uint32_t number,
                                          const RowDescriptions& descriptions,
                                          const std::filesystem::path& programDir);

// One line per value as the 4-field screen shows it; blocks of more values
// (block 0) as the 10-field screen shows them, bare value texts.
void showValueRows(const Output& out, const std::vector<MeasuredValue>& values, uint32_t number,
                   const RowDescriptions& descriptions, const std::filesystem::path& programDir);

}  // namespace hd::cli
