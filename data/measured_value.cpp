/*
 * Chooses the conversion by state first: states 0 and 1 leave all three texts to applyFormula, and
 * state 2 ignores the type.
 */
#include "data/measured_value.h"

#include "data/formula_table.h"

namespace hd {

void formatMeasuredValue(MeasuredValue& value) {
    switch (value.state) {
        case 0:
        case 1:
            applyFormula(value);
            break;
        case 2:
            value.name.clear();
            value.valueText = std::to_string(value.raw[0]);
            value.unit.clear();
            break;
        default:
            break;
    }
}

}  // namespace hd
