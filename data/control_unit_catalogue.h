#pragma once
// The names under which the program shows control unit addresses. Address 00 is
// no unit: it stands for the vehicle-wide auto-detection.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hd {

struct ControlUnitEntry {
    uint8_t address;
    std::string_view catalogueName;
    std::string_view differingListName = {};  // set only where the selection list words it apart

    std::string_view listName() const {
        return differingListName.empty() ? catalogueName : differingListName;
    }
};

// The 100 known addresses in ascending order.
std::span<const ControlUnitEntry> controlUnitEntries();

// The catalogue name, trailing blanks included, or "-" for an unknown address.
std::string_view controlUnitName(uint8_t address);

// An item of the selection list: "48 - Lewe tylne siedzenie  ".
std::string selectionListItem(const ControlUnitEntry& entry);

}  // namespace hd
