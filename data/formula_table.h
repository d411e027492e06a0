#pragma once
// The formula table: how each measuring value type turns its raw bytes into a
// name, a value text and a unit.

#include "data/measured_value.h"

namespace hd {

// Sets the three texts by the row of the record's type; "-" three times for a
// type without a row. Reads only raw bytes inside the record and, for the types
// that carry tables or texts, only the first rawLength of them.
void applyFormula(MeasuredValue& value);

// The types whose value text is a pattern of bits ("01101111"): a text that
// only reads like a number.
bool isBitPatternType(uint8_t type);

}  // namespace hd
