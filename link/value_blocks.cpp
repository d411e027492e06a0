/*
 * Splits measuring-value payloads into MeasuredValue records through a ByteReader cursor that
 * never reads past the payload's end. decodeValues calls readValue once per value; readValue reads
 * the lead bytes the layout form calls for and asks declaredRawLength how many raw bytes follow,
 * and decodeValues then fills and formats one record for each value. decodeHeader and
 * decodeShortValues work as a pair on the same record array: the header prepares state-1 records
 * holding constants and tables, and each later short block writes its changing bytes into those
 * records' slots through serve before formatting them. entryShapes gives both the same groups and
 * slots.
 */
#include "link/value_blocks.h"

#include <algorithm>
#include <array>

namespace hd {

namespace {

constexpr uint8_t kTextToEnd = 0x3F;
constexpr uint8_t kCountedText = 0x5F;
constexpr uint8_t kCountedHex = 0x76;
constexpr uint8_t kSixBytes = 0x6E;
constexpr uint8_t kThreeBytes = 0x6F;

// Counted types carry their own length byte right after the type.
bool isCounted(uint8_t type) {
    return type == kCountedText || type == kCountedHex;
}

// The types whose length the payload gives; each is the last value.
bool isVariableLength(uint8_t type) {
    return type == kTextToEnd || isCounted(type);
}

// Callers ask this only for types that isVariableLength rejects, so the default of 2 covers every
// such type without a case here.
size_t fixedRawLength(uint8_t type) {
    switch (type) {
        case kSixBytes:
            return 6;
        case kThreeBytes:
            return 3;
        default:
            return 2;
    }
}

class ByteReader {
public:
    // The start is clamped to the payload size, so a layout starting beyond a short payload gives
    // remaining() 0 rather than an underflowed count.
    ByteReader(std::span<const uint8_t> bytes, size_t position)
        : bytes_(bytes), position_(std::min(position, bytes.size())) {}

    size_t remaining() const { return bytes_.size() - position_; }

    std::optional<uint8_t> peek() const {
        if (remaining() == 0) return std::nullopt;
        return bytes_[position_];
    }

    std::optional<uint8_t> next() {
        if (remaining() == 0) return std::nullopt;
        return bytes_[position_++];
    }

    // Up to `count` bytes: fewer when the payload ends first.
    std::span<const uint8_t> take(size_t count) {
        // position_ never exceeds the size, so the subspan is always valid; at the end it is
        // empty.
        const auto taken = bytes_.subspan(position_, std::min(count, remaining()));
        position_ += taken.size();
        return taken;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t position_;
};

// The state values used here are 0 for decoded values, 1 for header-prepared records and 2 for
// bare values; raw is zeroed so slots a later step leaves unwritten read as 0.
void resetRecord(MeasuredValue& record, uint8_t state, uint8_t type) {
    record.state = state;
    record.type = type;
    record.raw.fill(0);
    record.rawLength = 0;
    record.variableLength = isVariableLength(type) ? 1 : 0;
}

struct SplitValue {
    uint8_t type;
    std::span<const uint8_t> raw;
};

// The raw length a value declares; nothing when its length byte is too small
// to cover the bytes it counts besides the raw ones.
std::optional<size_t> declaredRawLength(uint8_t type, uint8_t listLength, uint8_t ownLength,
                                        size_t remaining, const ValueLayout& layout) {
    // The list's or block's length byte counts itself, the type and the own length byte.
    const size_t leadBytes = isCounted(type) ? 3 : 2;
    // Example: a counted value in a list with length byte 7 has 3 lead bytes, so 4 raw bytes; a
    // length byte of 2 gives nothing and readValue fails.
    const auto lessLead = [leadBytes](uint8_t length) -> std::optional<size_t> {
        if (length < leadBytes) return std::nullopt;
        return length - leadBytes;
    };
    switch (layout.form) {
        case ValueForm::AdaptationList:
            return lessLead(listLength);
        case ValueForm::AdaptationBlock:
            // In the block form only the variable types take their length from C: C 9 with 0x3F
            // gives 7 raw bytes; fixed types keep their usual length.
            if (isVariableLength(type)) return lessLead(layout.blockLength);
            return fixedRawLength(type);
        case ValueForm::Plain:
            break;
    }
    // Plain form: 0x3F takes everything left, counted types their own length byte, the others
    // their fixed length.
    if (type == kTextToEnd) return remaining;
    if (isCounted(type)) return ownLength;
    return fixedRawLength(type);
}

// The value at the reader; nothing when it is malformed or cut short (a
// variable-length value keeps the bytes that arrived).
std::optional<SplitValue> readValue(ByteReader& reader, const ValueLayout& layout) {
    const bool listed = layout.form == ValueForm::AdaptationList;
    // Outside the list form no list length byte is read; 0 is passed on, and declaredRawLength
    // uses it only in the list form.
    const auto listLength = listed ? reader.next() : std::optional<uint8_t>(0);
    const auto type = reader.next();
    if (!listLength || !type) return std::nullopt;
    // The own length byte is read for counted types in every form.
    const auto ownLength = isCounted(*type) ? reader.next() : std::optional<uint8_t>(0);
    if (!ownLength) return std::nullopt;
    const auto declared =
        declaredRawLength(*type, *listLength, *ownLength, reader.remaining(), layout);
    if (!declared) return std::nullopt;
    // The length is capped at the record's raw capacity; bytes beyond it stay in the reader.
    const size_t length = std::min(*declared, MeasuredValue::kRawCapacity);
    const auto raw = reader.take(length);
    // A fixed value cut short fails here; a variable one keeps the partial bytes.
    if (raw.size() < length && !isVariableLength(*type)) return std::nullopt;
    return SplitValue{*type, raw};
}

// Where the changing bytes of a header-prepared record go: one per group of
// three raw bytes, at the given slot of its group.
struct Shape {
    uint8_t groups;
    uint8_t changingSlot;
};

// The shape of a header entry's record, then those of the further records that
// may follow it.
std::span<const Shape> entryShapes(uint8_t type) {
    // Each array's first shape is the entry's own record, the rest its followers; for 0x6F that is
    // one group with the changing byte at slot 1, then a one-group follower and a two-group
    // follower, both at slot 0.
    static constexpr std::array<Shape, 1> kCommon{{{1, 1}}};
    static constexpr std::array<Shape, 1> kTextToEndShape{{{4, 1}}};
    static constexpr std::array<Shape, 1> kCountedShape{{{4, 0}}};
    static constexpr std::array<Shape, 2> kSixBytesShapes{{{2, 1}, {2, 0}}};
    static constexpr std::array<Shape, 3> kThreeBytesShapes{{{1, 1}, {1, 0}, {2, 0}}};
    switch (type) {
        case kTextToEnd:
            return kTextToEndShape;
        case kCountedText:
        case kCountedHex:
            return kCountedShape;
        case kSixBytes:
            return kSixBytesShapes;
        case kThreeBytes:
            return kThreeBytesShapes;
        default:
            return kCommon;
    }
}

bool endsHeader(uint8_t type) {
    return isVariableLength(type) || type == kSixBytes || type == kThreeBytes;
}

// Types that need a table (0x8B, 0x8C, 0x93) cannot be further values.
bool mayFollow(uint8_t type) {
    return !endsHeader(type) && type != 0x8B && type != 0x8C && type != 0x93;
}

// A common header entry: a, the table length k and the table.
bool readCommonEntry(ByteReader& reader, uint8_t type, MeasuredValue& record) {
    // The record is reset before reading, so a failed entry leaves it zeroed with state 1 while
    // the caller does not count it.
    resetRecord(record, 1, type);
    const auto a = reader.next();
    const auto tableLength = reader.next();
    if (!a || !tableLength) return false;
    const auto table = reader.take(*tableLength);
    if (table.size() < *tableLength) return false;
    constexpr size_t kTableStart = 3;
    // Example: a = 5, k = 2, table t0 t1 gives raw 5 0 2 t0 t1 and rawLength 5; raw[1] stays 0 for
    // the byte serve writes at slot 1. A table longer than the record's room is read in full but
    // stored only in part.
    const size_t stored = std::min(table.size(), record.raw.size() - kTableStart);
    record.raw[0] = *a;
    record.raw[2] = *tableLength;
    std::copy_n(table.begin(), stored, record.raw.begin() + kTableStart);
    record.rawLength = static_cast<uint8_t>(kTableStart + stored);
    return true;
}

// A grouped header entry: per group two constants and a skipped table.
bool readGroupedEntry(ByteReader& reader, uint8_t type, Shape shape, MeasuredValue& record) {
    resetRecord(record, 1, type);
    for (size_t group = 0; group < shape.groups; ++group) {
        const auto first = reader.next();
        const auto second = reader.next();
        const auto tableLength = reader.next();
        if (!first || !second || !tableLength) return false;
        if (reader.take(*tableLength).size() < *tableLength) return false;
        const size_t base = 3 * group;
        // The two constants take the slots beside the changing one: slots 1 and 2 when it sits at
        // 0, slots 0 and 2 when it sits at 1.
        record.raw[base + (shape.changingSlot == 0 ? 1 : 0)] = *first;
        record.raw[base + 2] = *second;
    }
    // Three raw bytes per group, e.g. 12 for the four groups of 0x3F.
    record.rawLength = static_cast<uint8_t>(3 * shape.groups);
    return true;
}

// Puts the next changing bytes into a prepared record and interprets it.
bool serve(ByteReader& reader, Shape shape, MeasuredValue& record) {
    // One changing byte per group, taken in order; too few bytes leave the record unwritten and
    // unformatted.
    const auto bytes = reader.take(shape.groups);
    if (bytes.size() < shape.groups) return false;
    for (size_t group = 0; group < shape.groups; ++group) {
        record.raw[3 * group + shape.changingSlot] = bytes[group];
    }
    formatMeasuredValue(record);
    return true;
}

size_t decodeBareValues(std::span<const uint8_t> data, std::span<MeasuredValue> records) {
    // One record per data byte, as many as both spans allow.
    const size_t count = std::min(data.size(), records.size());
    for (size_t i = 0; i < count; ++i) {
        resetRecord(records[i], 2, 0);
        records[i].raw[0] = data[i];
        records[i].rawLength = 1;
        formatMeasuredValue(records[i]);
    }
    return count;
}

}  // namespace

std::optional<ValueLayout> kw1281AdaptationLayout(std::span<const uint8_t> data) {
    // Values start at 4, at most four, read while one byte remains.
    if (data.size() < 4 || data[3] != 0xE7) return std::nullopt;
    return ValueLayout{4, 4, 1};
}

ValueLayout kwp2000FaultDetailLayout(std::span<const uint8_t> data) {
    const bool withEnvironment = data.size() > 2 && data[2] == 0x6C;
    // Up to ten values are read while at least two bytes remain.
    return ValueLayout{withEnvironment ? 17u : 2u, 10, 2};
}

std::optional<ValueLayout> kwp2000AdaptationLayout(std::span<const uint8_t> data) {
    if (data.size() <= 8) return std::nullopt;
    const uint8_t form = data[8];
    // The list starts at position 8 itself, so the byte 4 read there is also the first value's
    // length byte.
    if (form == 4) return ValueLayout{8, 4, 4, ValueForm::AdaptationList};
    // Any other form above 4, 0xFF excepted, is the block length C, and values start after it at
    // 9.
    if (form > 4 && form != 0xFF) return ValueLayout{9, 4, 3, ValueForm::AdaptationBlock, form};
    return std::nullopt;
}

size_t decodeValues(std::span<const uint8_t> payload, const ValueLayout& layout,
                    std::span<MeasuredValue> records) {
    ByteReader reader(payload, layout.start);
    // minRemaining is raised to at least 1 so readValue is never called on an empty reader.
    const size_t limit = std::min(layout.limit, records.size());
    const size_t minRemaining = std::max<size_t>(layout.minRemaining, 1);
    size_t count = 0;
    while (count < limit && reader.remaining() >= minRemaining) {
        const auto value = readValue(reader, layout);
        if (!value) break;
        MeasuredValue& record = records[count++];
        resetRecord(record, 0, value->type);
        std::copy(value->raw.begin(), value->raw.end(), record.raw.begin());
        record.rawLength = static_cast<uint8_t>(value->raw.size());
        formatMeasuredValue(record);
        // A variable-length value is the last one, so nothing is read after it.
        if (isVariableLength(value->type)) break;
    }
    return count;
}

size_t decodeHeader(std::span<const uint8_t> data, std::span<MeasuredValue> records) {
    ByteReader reader(data, 0);
    const size_t limit = std::min<size_t>(4, records.size());
    size_t count = 0;
    while (count < limit) {
        const auto type = reader.next();
        if (!type) break;
        // Common entries continue the run; the first grouped entry and its followers end it at the
        // break below.
        if (!endsHeader(*type)) {
            if (!readCommonEntry(reader, *type, records[count])) break;
            ++count;
            continue;
        }
        const auto shapes = entryShapes(*type);
        if (!readGroupedEntry(reader, *type, shapes.front(), records[count])) break;
        ++count;
        for (const Shape& shape : shapes.subspan(1)) {
            const auto followerType = reader.peek();
            // Followers stop when records run out, the block ends or the next type may not follow;
            // a peeked type that stops them is left unread.
            if (count == limit || !followerType || !mayFollow(*followerType)) break;
            reader.next();
            if (!readGroupedEntry(reader, *followerType, shape, records[count])) break;
            ++count;
        }
        break;
    }
    return count;
}

size_t decodeShortValues(std::span<const uint8_t> data, std::span<MeasuredValue> records,
                         size_t preparedCount) {
    constexpr size_t kShortBlockData = 4;  // block length 7
    constexpr size_t kBareBlockData = 10;  // block length 13
    // Ten bytes need no header: they become bare records whatever preparedCount is.
    if (data.size() == kBareBlockData) return decodeBareValues(data, records);
    if (data.size() != kShortBlockData) return 0;
    ByteReader reader(data, 0);
    const size_t count = std::min(preparedCount, records.size());
    size_t next = 0;
    // Records are served in order while they are header-prepared, all from the one four-byte
    // reader.
    while (next < count && records[next].state == 1) {
        const uint8_t type = records[next].type;
        // The record itself, then the further records that a 0x6E or 0x6F brings.
        for (const Shape& shape : entryShapes(type)) {
            // Every exit returns the prepared count, however many records were served.
            if (next == count || records[next].state != 1) return count;
            if (!serve(reader, shape, records[next])) return count;
            ++next;
        }
        // After a grouped record and its followers the four bytes are used up.
        if (endsHeader(type)) break;
    }
    return count;
}

}  // namespace hd
