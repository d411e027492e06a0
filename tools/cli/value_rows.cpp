/*
 * Turns the measured values of one answer into the rows the block screens show and the rows a
 * recording stores. RowDescriptions holds an optional label file and whether it is an adaptation
 * file. Its of() gives a row's description, falling back to the value's own name when no file was
 * found. The ten-field form, for answers of more than four values, bypasses descriptions. Shorter
 * answers are cut after the first value of a full-width or last-value type.
 */
#include "tools/cli/value_rows.h"

#include "data/label_files.h"
#include "tools/cli/value_texts.h"

namespace hd::cli {
namespace {

// Answers with more values than this are shown in the ten-field form.
constexpr size_t kFourFieldValues = 4;
// The screen blanks the rows after a value of one of these types.
constexpr uint8_t kFullWidthType = 95;
constexpr uint8_t kLastValueType = 118;

}  // namespace

RowDescriptions RowDescriptions::forBlocks(std::string_view partNumber,
                                           const std::filesystem::path& programDir) {
    const LabelFileMatch match = findLabelFile(partNumber, programDir);
    // With no matching label file the default object has no file, so of() returns each value's own
    // name.
    if (!match.found) return {};
    return RowDescriptions(measuringLabelPath(match.name, programDir), false);
}

RowDescriptions RowDescriptions::forAdaptation(std::string_view partNumber,
                                               const std::filesystem::path& programDir) {
    auto file = labelFilePath(partNumber, ".adp", programDir);
    if (!file) return {};
    return RowDescriptions(std::move(*file), true);
}

std::string RowDescriptions::of(uint32_t number, size_t row, const MeasuredValue& value) const {
    if (!file_) return value.name;
    // Label files number rows from 1, so row index 0 is looked up as row 1.
    const std::string label = lookupLabel(number, static_cast<unsigned>(row + 1), *file_);
    return adaptation_ ? adaptationFieldDescription(label, value.name)
                       : blockFieldDescription(label, value.name).description;
}

bool showsTenFields(const std::vector<MeasuredValue>& values) {
    return values.size() > kFourFieldValues;
}

size_t shownRowCount(const std::vector<MeasuredValue>& values) {
    // The value of type 95 or 118 is itself shown, and the values after it are dropped. For
    // example, types {1, 95, 3, 4} give a count of 2.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].type == kFullWidthType || values[i].type == kLastValueType) return i + 1;
    return values.size();
}

std::vector<RecordedValue> recordedValues(const std::vector<MeasuredValue>& values, uint32_t number,
                                          const RowDescriptions& descriptions,
                                          const std::filesystem::path& programDir) {
    std::vector<RecordedValue> rows;
    for (size_t i = 0; i < shownRowCount(values); ++i)
        rows.push_back({values[i].type, shownValueText(values[i], programDir), values[i].unit,
                        descriptions.of(number, i, values[i])});
    return rows;
}

void showValueRows(const Output& out, const std::vector<MeasuredValue>& values, uint32_t number,
                   const RowDescriptions& descriptions, const std::filesystem::path& programDir) {
    // In the ten-field form every value is shown as its raw text, numbered from 1, with no label
    // lookup.
    if (showsTenFields(values)) {
        for (size_t i = 0; i < values.size(); ++i)
            out.line(std::to_string(i + 1) + ": " + values[i].valueText);
        return;
    }
    for (size_t i = 0; i < shownRowCount(values); ++i)
        out.line(valueLine(descriptions.of(number, i, values[i]), values[i], programDir));
}

}  // namespace hd::cli
