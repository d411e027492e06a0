/*
 * Turns the extended identification groups into text lines. Group g of the identification is
 * paired with entry g of groupLines, which supplies its heading and labels. A group the unit did
 * not deliver adds no lines at all, not even its heading.
 */
#include "record/extended_identification_lines.h"

#include <array>
#include <string_view>

namespace hd {
namespace {

struct GroupLines {
    std::string_view heading;
    std::vector<std::string_view> labels;
    bool emptyLineAfter = true;
};

// In the order of the groups in ControlUnitIdentification::extended.
const std::array<GroupLines, 6>& groupLines() {
    // Built once on first use. The order must match ControlUnitIdentification::extended. The last
    // two entries share a heading, and only the last one suppresses the trailing empty line.
    static const std::array<GroupLines, 6> groups{{
        {"Informacje dodatkowe:",
         {"   Numer seryjny: ", "   Identyfikacja: ", "   Data: ", "   Korekta: ",
          "   Numer stanowiska kontr. ", "   Numer fabryczny: "}},
        {"Status pamięci Flash:",
         {"   Status programowania: ", "   Próby programowania: ", "   Próby udane: ",
          "   Wymagane warunki: ", "   Typ programatora: ", "   Data programowania: "}},
        {"Status programu:", {"   Wersja oprogramowania: ", "   Nr id oprogramowania: "}},
        {"Informacje o sprzęcie:",
         {"   Numer urządzenia: ", "   Numer serii: ", "   Typ blokady: "}},
        {"Identyfikacja samochodu:", {"    Kod silnika: "}},
        {"Identyfikacja samochodu:", {"    Numer VIN:"}, false},
    }};
    return groups;
}

}  // namespace

std::vector<std::string> extendedIdentificationLines(const ControlUnitIdentification& id) {
    std::vector<std::string> lines;
    for (size_t g = 0; g < id.extended.size(); ++g) {
        if (!id.extended[g].present) continue;
        const GroupLines& group = groupLines()[g];
        lines.emplace_back(group.heading);
        // Label i is joined with text i of the same group, so a group yields as many lines as it
        // has labels. For example, the third group gives its heading, two labelled lines and an
        // empty line: four lines.
        for (size_t i = 0; i < group.labels.size(); ++i)
            lines.push_back(std::string(group.labels[i]) + id.extended[g].texts[i]);
        // Only the final group skips this, so the list never ends on a blank line.
        if (group.emptyLineAfter) lines.emplace_back();
    }
    return lines;
}

}  // namespace hd
