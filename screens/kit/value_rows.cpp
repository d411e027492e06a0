/*
 * Looks up the unit's label file once in find and keeps its path. describe then looks up each
 * field's label in that file, or falls back to the quantity name when find found no file.
 */
#include "screens/kit/value_rows.h"

namespace hd {

void BlockRowLabels::find(std::string_view partNumber, const std::filesystem::path& programFolder) {
    const LabelFileMatch match = findLabelFile(partNumber, programFolder);
    file_ =
        match.found ? std::optional(measuringLabelPath(match.name, programFolder)) : std::nullopt;
}

BlockFieldDescription BlockRowLabels::describe(uint32_t block, unsigned field,
                                               std::string_view quantityName) const {
    if (!file_) return {std::string(quantityName), std::string(quantityName)};
    return blockFieldDescription(lookupLabel(block, field, *file_), quantityName);
}

}  // namespace hd
