/*
 * Checks the control unit catalogue. controlUnitName maps an address byte to its name, or "-"
 * where the catalogue has a gap. controlUnitEntries lists the catalogue's rows, and
 * selectionListItem shows an entry as "AA - name" using the entry's list name. The names are
 * compared byte for byte, so their trailing spaces count.
 */
#include "data/control_unit_catalogue.h"

#include <gtest/gtest.h>

#include <map>

namespace hd {
namespace {

TEST(ControlUnitCatalogue, NamesAndGaps) {
    EXPECT_EQ(controlUnitName(0x00), "Autodetekcja sterowników");
    EXPECT_EQ(controlUnitName(0x01), "Silnik");
    EXPECT_EQ(controlUnitName(0x13), "Reglacja odległości");
    EXPECT_EQ(controlUnitName(0x07), "Wyświetlacz centralny  ");
    EXPECT_EQ(controlUnitName(0x48), "Lewe tylne siedzenie");
    EXPECT_EQ(controlUnitName(0x9A), "LT3 Centralny zamek");
    // The loop counter is unsigned, because a uint8_t would wrap from 0xFF to 0 and never end the
    // loop.
    for (unsigned address : {0x04, 0x0A, 0x0C, 0x1A, 0x20, 0x7F, 0x80, 0x90, 0x92})
        EXPECT_EQ(controlUnitName(static_cast<uint8_t>(address)), "-") << address;
    for (unsigned address = 0x9B; address <= 0xFF; ++address)
        EXPECT_EQ(controlUnitName(static_cast<uint8_t>(address)), "-") << address;
}

TEST(ControlUnitCatalogue, HundredRowsInAddressOrder) {
    const auto entries = controlUnitEntries();
    // There are exactly 100 rows with strictly rising addresses, and each row's name agrees with
    // controlUnitName.
    ASSERT_EQ(entries.size(), 100u);
    std::vector<unsigned> aboveDashboard;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(entries[i - 1].address, entries[i].address);
        }
        EXPECT_EQ(controlUnitName(entries[i].address), entries[i].catalogueName);
        if (entries[i].address > 0x7E) aboveDashboard.push_back(entries[i].address);
    }
    // Only three rows lie above 0x7E.
    EXPECT_EQ(aboveDashboard, (std::vector<unsigned>{0x91, 0x93, 0x9A}));
}

TEST(ControlUnitCatalogue, SelectionListDiffersInFiveRows) {
    const std::map<unsigned, std::string_view> differing = {
        {0x1B, "1B - Skrętne koła tylne "},
        {0x24, "24 - Kontrola trakcji "},
        {0x39, "39 - Sterowanie prawym reflektorem "},
        {0x3C, "3C - Zmiana pasa ruchu"},
        {0x48, "48 - Lewe tylne siedzenie  "},
    };
    size_t differences = 0;
    for (const ControlUnitEntry& entry : controlUnitEntries()) {
        const std::string item = selectionListItem(entry);
        if (const auto it = differing.find(entry.address); it != differing.end()) {
            EXPECT_EQ(item, it->second);
            ++differences;
        } else {
            // substr(5) skips the "AA - " prefix, which is the two hex digits, a space, a dash and
            // a space.
            EXPECT_EQ(item.substr(5), entry.catalogueName) << item;
            EXPECT_EQ(entry.listName(), entry.catalogueName);
        }
    }
    // Exactly the five listed rows differ. For 0x48, the item carries two trailing spaces that the
    // catalogue name "Lewe tylne siedzenie" lacks.
    EXPECT_EQ(differences, 5u);
    EXPECT_EQ(selectionListItem(controlUnitEntries()[0]), "00 - Autodetekcja sterowników");
    // Index 6 is address 0x07, because 0x04 is a gap. Its name's two trailing spaces stay in the
    // item.
    EXPECT_EQ(selectionListItem(controlUnitEntries()[6]), "07 - Wyświetlacz centralny  ");
}

}  // namespace
}  // namespace hd
