#pragma once
// The login number of a vehicle's 7-digit immobiliser code (PIN/SKC).
//
// This is the program's own rule, not the vehicles' scheme, of which we have
// no description. The 7-digit login screen and the simulated units both call
// this one function; a workshop that knows the scheme of its vehicles
// replaces its body and nothing else.

#include <chrono>
#include <cstdint>

namespace hd {

// The code (1 to 5000000), the workshop code (1 to 99999), the importer
// number (1 to 999) and the chosen date give
//   (code + 7 * workshop code + 31 * importer + 97 * days since 1 January 2001
//    + 1009 * weekday (Monday 1 to Sunday 7)) modulo 10000,
// a number from 0 to 9999; -1 for a date that does not exist (31 February).
int32_t sevenDigitLoginNumber(uint32_t code, uint32_t workshopCode, uint32_t importer,
                              std::chrono::year_month_day date);

}  // namespace hd
