#pragma once
// The extended identification of a KWP2000 unit as lines of text: for each
// group the unit delivered, its heading, then each label followed by its text.

#include <string>
#include <vector>

#include "record/diag_session.h"

namespace hd {

// The groups in their order (ControlUnitIdentification::extended); an empty
// line follows each but the last, the VIN.
std::vector<std::string> extendedIdentificationLines(const ControlUnitIdentification& id);

}  // namespace hd
