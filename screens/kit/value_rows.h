#pragma once
// The descriptions the unit's label file gives the value rows of the live-data
// screens, beside the shown texts of their values.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "data/label_files.h"
#include "data/measured_value.h"
#include "data/shown_values.h"

namespace hd {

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
