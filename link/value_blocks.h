#pragma once
// Splitting measuring-value payloads into MeasuredValue records. Measuring
// blocks, basic settings, output tests, adaptation readings and fault details
// all answer with a run of values, each a type byte and its raw bytes; every
// record filled is handed to the formula interpreter at once.
//
// Positions count, for KW1281 blocks, the data bytes after the block title and,
// for KWP2000 messages, the data bytes with the response identifier at 0.
//
// Raw bytes by type: 0x3F all the rest of the payload, 0x5F and 0x76 a length
// byte and that many bytes, 0x6E six, 0x6F three, any other type two (a, b).
// 0x3F, 0x5F and 0x76 are always the last value of a payload. A value cut short
// by the end of the payload never reads past it: a variable-length value keeps
// the bytes that arrived, any other value is dropped and ends the decoding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "data/measured_value.h"

namespace hd {

enum class ValueForm : uint8_t {
    Plain,            // type, then the raw bytes by the type
    AdaptationList,   // each value led by its own length byte L (L counts itself and the type)
    AdaptationBlock,  // one length byte C before the values, for the variable-length types
};

struct ValueLayout {
    size_t start = 0;         // position of the first value
    size_t limit = 0;         // most values read
    size_t minRemaining = 1;  // a further value is read while this many bytes remain
    ValueForm form = ValueForm::Plain;
    uint8_t blockLength = 0;  // C of the block form
};

// KW1281 0xE7: measuring block or basic setting.
inline constexpr ValueLayout kKw1281ValueLayout{0, 4, 1};
// KWP2000 61: measuring block.
inline constexpr ValueLayout kKwp2000MeasuringBlockLayout{2, 4, 3};
// KWP2000 71: basic setting reading, output test reading.
inline constexpr ValueLayout kKwp2000RoutineValueLayout{5, 4, 3};

// KW1281 0xE6 (adaptation): values from position 4 when position 3 holds 0xE7.
std::optional<ValueLayout> kw1281AdaptationLayout(std::span<const uint8_t> data);
// KWP2000 52 (fault details): values from 2, or after the environment block
// (from 17) when position 2 holds 0x6C.
ValueLayout kwp2000FaultDetailLayout(std::span<const uint8_t> data);
// KWP2000 71 (adaptation reading): position 8 tells the form; 4 a list, above 4
// (0xFF excepted) a block of that length; anything else carries no values.
std::optional<ValueLayout> kwp2000AdaptationLayout(std::span<const uint8_t> data);

// Fills records with state 0 from the payload and interprets each; returns how
// many were filled (never more than the layout's limit or the records given).
size_t decodeValues(std::span<const uint8_t> payload, const ValueLayout& layout,
                    std::span<MeasuredValue> records);

// KW1281 header block (title 0x02): prepares up to four records with state 1
// and their constant bytes, for the short values blocks that follow; returns
// how many. The header is a run of entries, each a type byte and then:
//  - common types: a (raw byte 0), a table length k (raw byte 2) and k table
//    bytes (raw byte 3 on; as many as the record holds);
//  - 0x3F, 0x5F, 0x76, 0x6E and 0x6F: one group per changing byte, each two
//    constants and a length-prefixed table that is skipped. The record's raw
//    bytes are three per group, the changing byte at slot 1 for 0x3F, 0x6E and
//    0x6F, at slot 0 for 0x5F and 0x76, the constants in the other two slots.
//    Groups: four for 0x3F, 0x5F, 0x76, two for 0x6E, one for 0x6F. Such an
//    entry ends the header, except that 0x6E may be followed by one and 0x6F by
//    two entries of further values (types other than 0x3F, 0x5F, 0x6E, 0x6F,
//    0x76, 0x8B, 0x8C, 0x93) laid out the same way with the changing byte at
//    slot 0: two groups after 0x6E; one and then two after 0x6F.
// An entry cut short by the end of the block is not prepared.
size_t decodeHeader(std::span<const uint8_t> data, std::span<MeasuredValue> records);

// KW1281 short values block (title 0xF4), given its data bytes and the count of
// records the header prepared; returns the new count. Four data bytes (block
// length 7) feed the prepared records in order, each taking one byte per group
// into its changing slots, and interprets them; a 0x6E or 0x6F record and its
// followers end the block. Ten data bytes (block length 13) become ten bare
// records (state 2, type 0). Any other length gives 0.
size_t decodeShortValues(std::span<const uint8_t> data, std::span<MeasuredValue> records,
                         size_t preparedCount);

}  // namespace hd
