#pragma once
// The readiness code of an engine unit: which emission self-tests have run
// without fault. The unit sends it as the status byte (B of the first value,
// type 16) of measuring block 100; row 1 is bit 7, row 8 bit 0.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hd {

using ReadinessResults = std::array<std::string, 8>;

// What each row tests, row 1 first.
inline constexpr std::array<std::string_view, 8> kReadinessRowNames{
    "Katalizator",
    "Ogrzewanie katalizatora",
    "Odpowietrzenie zbiornika paliwa",
    "Układ napowietrzania spalin",
    "Klimatyzacja",
    "Sondy lambda",
    "Ogrzewanie sond lambda",
    "Recyrkulacja spalin"};

// What every row shows before the first decoding.
inline constexpr const char* kReadinessUntested = "Usterka lub przerwany test";
ReadinessResults initialReadinessResults();

enum class ReadinessLink { KLine, Can };

// The status byte of a KW1281 answer, given its block title and the data after
// the title; nothing unless it is a measuring block whose first value has type 16.
// A refusal (title 0x0A) gives nothing as well; the caller tells it apart.
std::optional<uint8_t> kw1281ReadinessStatus(uint8_t title, std::span<const uint8_t> data);

// The status byte of a KWP2000 answer (its data bytes, response identifier
// first): 61 64, then a value of type 16; nothing for any other answer.
std::optional<uint8_t> kwp2000ReadinessStatus(std::span<const uint8_t> data);

// Fills the eight rows ("Sprawny" for a clear bit, the link's fault text for a
// set one) and the code, S as eight binary digits with 1 marking a fault.
void decodeReadiness(uint8_t status, ReadinessLink link, ReadinessResults& results,
                     std::string& code);

}  // namespace hd
