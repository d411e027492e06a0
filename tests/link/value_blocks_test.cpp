// Splitting value payloads into records: the layouts of every answer kind, the
// variable-length types, cut-short payloads, and the KW1281 header and short
// values blocks.

#include "link/value_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace hd {
namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
    std::array<MeasuredValue, 10> records;
    size_t count = 0;

    // Joins the value text and the unit with one space, which is how the expected strings such as
    // "1600 obr/min" are written.
    std::string texts(size_t i) const { return records[i].valueText + " " + records[i].unit; }
    // Copies only the first rawLength bytes of the fixed raw array, so comparisons ignore whatever
    // lies past the record's own bytes.
    Bytes raw(size_t i) const {
        return Bytes(records[i].raw.begin(), records[i].raw.begin() + records[i].rawLength);
    }
};

// Decodes into a ten-record array, so every test here can see at most ten records; count is what
// decodeValues returned, and records past it are left default.
Decoded decode(const Bytes& payload, const ValueLayout& layout) {
    Decoded d;
    d.count = decodeValues(payload, layout, d.records);
    return d;
}

// The nine bytes form three groups of a type byte and two value bytes; each record keeps its two
// value bytes in raw, and these fixed-size types give state 0 and variableLength 0.
TEST(ValueBlocks, Kw1281BlockWithThreeValuesGivesThree) {
    const Decoded d = decode({0x01, 200, 40, 0x05, 10, 0, 0x07, 100, 55}, kKw1281ValueLayout);
    ASSERT_EQ(d.count, 3u);
    EXPECT_EQ(d.texts(0), "1600 obr/min");
    EXPECT_EQ(d.texts(1), "-100.0 stopień C");
    EXPECT_EQ(d.texts(2), "55.0 km/h");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.records[i].state, 0);
        EXPECT_EQ(d.records[i].rawLength, 2);
        EXPECT_EQ(d.records[i].variableLength, 0);
    }
}

// Five type-1 groups of three bytes, yet only four records come out: the KW1281 layout stops at
// four, well below the ten records offered.
TEST(ValueBlocks, AtMostFourValuesOfAMeasuringBlock) {
    const Bytes fiveValues = {1, 1, 1, 1, 2, 2, 1, 3, 3, 1, 4, 4, 1, 5, 5};
    EXPECT_EQ(decode(fiveValues, kKw1281ValueLayout).count, 4u);
}

// The KWP2000 measuring layout skips 61 01 01. Then 01 64 80 is one fixed record, and type 3F
// takes every remaining byte as text, here 41 42 read as "AB".
TEST(ValueBlocks, Kwp2000BlockEndsWithTextToTheEnd) {
    const Decoded d =
        decode({0x61, 0x01, 0x01, 0x64, 0x80, 0x3F, 0x41, 0x42}, kKwp2000MeasuringBlockLayout);
    ASSERT_EQ(d.count, 2u);
    EXPECT_EQ(d.records[0].type, 0x01);
    EXPECT_EQ(d.raw(0), (Bytes{0x64, 0x80}));
    EXPECT_EQ(d.records[1].type, 0x3F);
    EXPECT_EQ(d.raw(1), (Bytes{0x41, 0x42}));
    EXPECT_EQ(d.records[1].variableLength, 1);
    EXPECT_EQ(d.records[1].valueText, "AB");
}

// 0x5F is followed by a count byte (12) and that many characters. The trailing 01 64 80 would make
// a valid record, but it is never read because a counted value ends decoding.
TEST(ValueBlocks, CountedValueTakesItsLengthAndEndsDecoding) {
    Bytes payload = {0x5F, 12};
    for (char c = 'A'; c <= 'L'; ++c)
        payload.push_back(static_cast<uint8_t>(c));
    payload.insert(payload.end(), {0x01, 0x64, 0x80});
    const Decoded d = decode(payload, kKw1281ValueLayout);
    ASSERT_EQ(d.count, 1u);
    EXPECT_EQ(d.records[0].rawLength, 12);
    EXPECT_EQ(d.records[0].variableLength, 1);
    EXPECT_EQ(d.records[0].valueText, "ABCDEFGHIJKL");
}

// 0x6F takes three bytes, most significant first: 1·65536 + 2·256 + 3 = 66051. 0x6E takes six
// bytes, shown as three two-byte numbers, high byte first: 00 00, 00 00, 00 01.
TEST(ValueBlocks, LongerFixedTypes) {
    const Decoded d = decode({0x6F, 1, 2, 3, 0x6E, 0, 0, 0, 0, 0, 1}, kKw1281ValueLayout);
    ASSERT_EQ(d.count, 2u);
    EXPECT_EQ(d.texts(0), "66051 km");
    EXPECT_EQ(d.records[1].valueText, "0 0 1");
}

TEST(ValueBlocks, Kwp2000BoundLeavesShortTailUnread) {
    // Three bytes must remain for a further value: the last two are not read.
    EXPECT_EQ(
        decode({0x61, 0x01, 0x01, 0x64, 0x80, 0x05, 0x0A}, kKwp2000MeasuringBlockLayout).count, 1u);
    // Basic setting and output test readings start after 71 and four bytes.
    const Decoded d =
        decode({0x71, 0xBA, 0x00, 0x01, 0x07, 0x01, 200, 40}, kKwp2000RoutineValueLayout);
    // Only the 01 200 40 group after the five skipped bytes is decoded.
    ASSERT_EQ(d.count, 1u);
    EXPECT_EQ(d.texts(0), "1600 obr/min");
}

TEST(ValueBlocks, CutShortPayloadsNeverReadPastTheEnd) {
    struct Case {
        Bytes payload;
        size_t count;
        Bytes lastRaw;
    };
    // Each case gives the payload, the expected record count and the raw bytes of the last record.
    // A fixed type whose bytes are short is dropped, while a counted type keeps what arrived. 0x76
    // with a count of zero still gives one record, with no raw bytes.
    const Case cases[] = {
        {{0x01, 0x64, 0x80, 0x01, 0x64}, 1, {0x64, 0x80}},  // b missing: dropped
        {{0x6E, 1, 2, 3}, 0, {}},                           // six bytes declared
        {{0x5F, 10, 'A', 'B'}, 1, {'A', 'B'}},              // text keeps what arrived
        {{0x5F}, 0, {}},                                    // no length byte
        {{0x76, 0}, 1, {}},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.payload, kKw1281ValueLayout);
        // The payload is printed on failure, because the cases share one loop.
        ASSERT_EQ(d.count, c.count) << testing::PrintToString(c.payload);
        if (c.count > 0) {
            EXPECT_EQ(d.raw(c.count - 1), c.lastRaw);
        }
    }
}

// Both payloads end before the layout's start: three bytes for the measuring layout and five for
// the routine layout. Nothing is read, and nothing past the end.
TEST(ValueBlocks, StartBeyondThePayloadReadsNothing) {
    EXPECT_EQ(decode({0x61, 0x01}, kKwp2000MeasuringBlockLayout).count, 0u);
    EXPECT_EQ(decode({0x71}, kKwp2000RoutineValueLayout).count, 0u);
}

// After 52 00 come eleven type-1 groups; ten records come out, so the eleventh is left over.
TEST(ValueBlocks, FaultDetailsStartAfterTheEnvironmentBlock) {
    Bytes plain = {0x52, 0x00};
    for (int i = 0; i < 11; ++i)
        plain.insert(plain.end(), {0x01, 200, 40});
    const Decoded d = decode(plain, kwp2000FaultDetailLayout(plain));
    EXPECT_EQ(d.count, 10u);  // at most ten
    EXPECT_EQ(d.texts(9), "1600 obr/min");

    // Byte 2 holding 0x6C makes the layout start at byte 17, past the 0xFF filler, so the filler
    // is not decoded as values.
    Bytes environment(17, 0xFF);
    environment[0] = 0x52;
    environment[2] = 0x6C;
    environment.insert(environment.end(), {0x07, 100, 55, 0x01});
    const ValueLayout layout = kwp2000FaultDetailLayout(environment);
    EXPECT_EQ(layout.start, 17u);
    const Decoded e = decode(environment, layout);
    ASSERT_EQ(e.count, 1u);  // one byte left: below the bound of two
    EXPECT_EQ(e.texts(0), "55.0 km/h");
}

// 0xE7 at byte 3 marks adaptation values, which are decoded from byte 4. Any other byte there, or
// an answer that ends before it, gives no layout.
TEST(ValueBlocks, Kw1281AdaptationValuesFollowTheMarker) {
    const Bytes answer = {0x00, 0x12, 0x34, 0xE7, 0x01, 200, 40};
    const auto layout = kw1281AdaptationLayout(answer);
    ASSERT_TRUE(layout);
    const Decoded d = decode(answer, *layout);
    ASSERT_EQ(d.count, 1u);
    EXPECT_EQ(d.texts(0), "1600 obr/min");
    EXPECT_FALSE(kw1281AdaptationLayout(Bytes{0x00, 0x12, 0x34, 0x00, 0x01, 200, 40}));
    EXPECT_FALSE(kw1281AdaptationLayout(Bytes{0x00, 0x12, 0x34}));
}

// A KWP2000 adaptation reading: 71 B8 01 03 82 xx value high, low, then byte 8.
Bytes adaptationAnswer(const Bytes& fromByte8) {
    // Eight fixed bytes; the caller's bytes start at index 8.
    Bytes answer = {0x71, 0xBA, 0x01, 0x03, 0x82, 0x00, 0x01, 0x2C};
    answer.reserve(answer.size() + fromByte8.size());  // keeps gcc 12's bounds check quiet at -O2
    for (uint8_t b : fromByte8)
        answer.push_back(b);
    return answer;
}

// Each list entry starts with its own length, which counts the length byte: 4 covers 4 01 200 40,
// 5 covers 5 6F 1 2 3, and 6 covers 6 5F 3 A B C. The last entry, 4 01 1 1, is never reached
// because the text entry ends the list.
TEST(ValueBlocks, AdaptationListForm) {
    const Bytes answer = adaptationAnswer(
        {4, 0x01, 200, 40, 5, 0x6F, 1, 2, 3, 6, 0x5F, 3, 'A', 'B', 'C', 4, 0x01, 1, 1});
    const auto layout = kwp2000AdaptationLayout(answer);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->form, ValueForm::AdaptationList);
    const Decoded d = decode(answer, *layout);
    ASSERT_EQ(d.count, 3u);  // the text ends the list
    EXPECT_EQ(d.texts(0), "1600 obr/min");
    EXPECT_EQ(d.texts(1), "66051 km");
    EXPECT_EQ(d.raw(2), (Bytes{'A', 'B', 'C'}));
    EXPECT_EQ(d.records[2].valueText, "ABC");
}

TEST(ValueBlocks, AdaptationListLengthTooSmallEndsDecoding) {
    // The second entry's length of 1 leaves no room for a type and value, so decoding ends after
    // the first entry.
    const Bytes answer = adaptationAnswer({4, 0x01, 200, 40, 1, 0x01, 1, 1});
    EXPECT_EQ(decode(answer, *kwp2000AdaptationLayout(answer)).count, 1u);
}

TEST(ValueBlocks, AdaptationBlockForm) {
    struct Case {
        Bytes fromByte8;
        size_t count;
        std::string lastText;
    };
    // In the block form, byte 8 is a total C. Text 3F takes 7 − 2 = 5 characters. 5F skips its own
    // count byte and takes 7 − 3 = 4. A fixed value whose bytes are missing gives no record.
    const Case cases[] = {
        {{7, 0x3F, 'A', 'B', 'C', 'D', 'E', 'F'}, 1, "ABCDE"},  // C - 2 bytes
        {{7, 0x5F, 4, 'A', 'B', 'C', 'D', 'E'}, 1, "ABCD"},     // C - 3, own length skipped
        {{9, 0x01, 200, 40, 0x07, 100, 55}, 2, "55.0"},         // the usual form
        {{5, 0x76, 4, 0xAB}, 1, "0xAB"},                        // cut short
        {{5, 0x01, 200}, 0, ""},
    };
    for (const Case& c : cases) {
        const Bytes answer = adaptationAnswer(c.fromByte8);
        const auto layout = kwp2000AdaptationLayout(answer);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->form, ValueForm::AdaptationBlock);
        const Decoded d = decode(answer, *layout);
        ASSERT_EQ(d.count, c.count) << testing::PrintToString(c.fromByte8);
        if (c.count > 0) {
            EXPECT_EQ(d.records[c.count - 1].valueText, c.lastText);
        }
    }
}

TEST(ValueBlocks, AdaptationWithoutValues) {
    // Byte 8 values 0xFF, 0x00 and 0x03 give no layout, and neither does an answer that ends
    // before byte 8.
    for (const uint8_t form : {0xFF, 0x00, 0x03}) {
        EXPECT_FALSE(kwp2000AdaptationLayout(adaptationAnswer({form, 0x01, 1, 1}))) << int(form);
    }
    EXPECT_FALSE(kwp2000AdaptationLayout(adaptationAnswer({})));
}

// The two-record array caps the result even though the layout would allow four.
TEST(ValueBlocks, DecodingStopsAtTheRecordsGiven) {
    std::array<MeasuredValue, 2> records;
    const Bytes payload = {1, 1, 1, 1, 2, 2, 1, 3, 3};
    EXPECT_EQ(decodeValues(payload, kKw1281ValueLayout, records), 2u);
}

// KW1281 header (0x02) and short values (0xF4) blocks.
struct HeaderBlocks : testing::Test {
    std::array<MeasuredValue, 10> records;
    size_t count = 0;

    // A header replaces count with its entry count, which the next short block then relies on.
    void header(const Bytes& data) { count = decodeHeader(data, records); }
    // The previous count is passed in, so a short block is read against the entries of the last
    // header, or yields bare values.
    void shortValues(const Bytes& data) { count = decodeShortValues(data, records, count); }
    Bytes raw(size_t i) const {
        return Bytes(records[i].raw.begin(), records[i].raw.begin() + records[i].rawLength);
    }
};

// Each common header entry is a type, a constant and a table length (here 0). After the header,
// each entry is in state 1 until a short block supplies its changing byte, taken in entry order:
// 0x80 for the first entry and 0xAA for the second.
TEST_F(HeaderBlocks, CommonEntriesTakeTheirChangingByteInOrder) {
    header({0x01, 100, 0, 0x05, 10, 0});
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(records[0].state, 1);
    EXPECT_EQ(records[1].type, 0x05);
    shortValues({0x80, 0xAA, 0x00, 0x00});
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(records[0].valueText, "2560");
    EXPECT_EQ(records[1].valueText, "70.0");
    // The header stays valid for the next short block.
    shortValues({0x28, 0xBE, 0x00, 0x00});
    EXPECT_EQ(records[0].valueText, "800");
    EXPECT_EQ(records[1].valueText, "90.0");
}

// The third header byte (4) is the table length, followed by the table. raw keeps the constant 10,
// then the changing byte's slot (0 until filled), then 4 and the four table bytes.
TEST_F(HeaderBlocks, CommonEntryKeepsItsTable) {
    header({0x8B, 10, 4, 0, 10, 20, 40});
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(raw(0), (Bytes{10, 0, 4, 0, 10, 20, 40}));
    shortValues({40, 0, 0, 0});
    EXPECT_EQ(records[0].valueText, "300");
}

// A table of 255 bytes fills the whole record (rawLength 255). The entry after the table is still
// read, so the table is skipped in full.
TEST_F(HeaderBlocks, LongTableIsCutToTheRecord) {
    Bytes data = {0x8D, 0, 255};
    data.resize(3 + 255, 3);
    data.insert(data.end(), {0x01, 1, 0});
    header(data);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(records[0].rawLength, 255);
    EXPECT_EQ(records[1].type, 0x01);
}

// Five entries give four. An entry missing its table-length byte is dropped, and so is one whose
// declared table of 2 has only one byte.
TEST_F(HeaderBlocks, AtMostFourEntriesAndNoneCutShort) {
    header({1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0});
    EXPECT_EQ(count, 4u);
    header({0x01, 100, 0, 0x05, 10});
    EXPECT_EQ(count, 1u);
    header({0x01, 100, 2, 7});
    EXPECT_EQ(count, 0u);
}

TEST_F(HeaderBlocks, TextEntryInterleavesConstantsAndChangingBytes) {
    // Four groups of two constants and an (empty or skipped) table.
    header({0x3F, 'A', 'B', 0, 'C', 'D', 2, 9, 9, 'E', 'F', 0, 'G', 'H', 0, 0x01, 1, 0});
    // The entry after the four groups (0x01 1 0) is not read.
    ASSERT_EQ(count, 1u);  // the text entry ends the header
    shortValues({'1', '2', '3', '4'});
    // For 3F each changing byte sits between its group's two constants: A, 1, B, then C, 2, D, and
    // so on.
    EXPECT_EQ(records[0].valueText, "A1BC2DE3FG4H");
    EXPECT_EQ(records[0].variableLength, 1);
}

TEST_F(HeaderBlocks, CountedEntriesTakeTheChangingByteFirst) {
    header({0x5F, 'a', 'b', 0, 'c', 'd', 0, 'e', 'f', 0, 'g', 'h', 0});
    shortValues({'1', '2', '3', '4'});
    // For 5F the changing byte leads each group: 1, a, b.
    EXPECT_EQ(records[0].valueText, "1ab2cd3ef4gh");

    header({0x76, 0xA0, 0xA1, 0, 0xB0, 0xB1, 0, 0xC0, 0xC1, 0, 0xD0, 0xD1, 0});
    shortValues({1, 2, 3, 4});
    // 0x76 shows its bytes as one hex string after "0x", each changing byte first, then its
    // group's two constants.
    EXPECT_EQ(records[0].valueText, "0x01A0A102B0B103C0C104D0D1");
}

TEST_F(HeaderBlocks, SixByteEntryAndItsFurtherValue) {
    // 0x6E: changing bytes at raw 1 and 4; the type-1 value after it at raw 0
    // and 3, with B = its first constant.
    header({0x6E, 0, 0, 0, 0, 0, 0, 0x01, 100, 0, 0, 0, 0, 0});
    // The 0x6E entry and the type-1 entry after it.
    ASSERT_EQ(count, 2u);
    shortValues({0x00, 0x01, 10, 0});
    EXPECT_EQ(raw(0), (Bytes{0, 0, 0, 0, 1, 0}));
    // The changing bytes 0x00 and 0x01 land at raw 1 and 4, so the third two-byte number is 01 00
    // = 256.
    EXPECT_EQ(records[0].valueText, "0 0 256");
    EXPECT_EQ(raw(1), (Bytes{10, 100, 0, 0, 0, 0}));
    EXPECT_EQ(records[1].valueText, "200");
}

TEST_F(HeaderBlocks, ThreeByteEntryAndTwoFurtherValues) {
    // The A, C, B markers give the constants each entry keeps; the zeros after 110 are not part of
    // any further entry.
    header({0x6F, 1, 3, 0,               // A = 1, C = 3
            0x07, 50, 0, 0,              // B = 50
            0x05, 110, 0, 0, 0, 0, 0});  // B = 110
    ASSERT_EQ(count, 3u);
    shortValues({2, 100, 10, 0});
    // The changing byte 2 goes between A = 1 and C = 3, giving 01 02 03 = 66051, as in
    // LongerFixedTypes.
    EXPECT_EQ(records[0].valueText, "66051");
    EXPECT_EQ(records[1].valueText, "50.0");
    EXPECT_EQ(records[2].valueText, "10.0");
}

TEST_F(HeaderBlocks, TableTypesCannotFollow) {
    // The table type 0x8B after 0x6F is not taken as a further value, so only the first entry
    // counts.
    header({0x6F, 1, 3, 0, 0x8B, 50, 0, 0});
    EXPECT_EQ(count, 1u);
}

TEST_F(HeaderBlocks, ShortBlockOfThirteenGivesTenBareValues) {
    header({0x01, 100, 0});
    // Ten bytes ignore the header and give ten bare records in state 2, with no type, name or
    // unit; each value is the byte in decimal.
    shortValues({0, 1, 2, 3, 4, 5, 6, 7, 8, 255});
    ASSERT_EQ(count, 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(records[i].state, 2);
        EXPECT_EQ(records[i].type, 0);
        EXPECT_EQ(records[i].name, "");
        EXPECT_EQ(records[i].unit, "");
    }
    EXPECT_EQ(records[3].valueText, "3");
    EXPECT_EQ(records[9].valueText, "255");

    // Bare values are not waiting for changing bytes.
    shortValues({9, 9, 9, 9});
    // With the count at ten bare records, a four-byte short block changes nothing.
    EXPECT_EQ(records[0].valueText, "0");
}

TEST_F(HeaderBlocks, ShortBlockOfAnyOtherLengthGivesNothing) {
    header({0x01, 100, 0});
    // Three bytes match neither the header entries nor the ten-byte bare form, so the count drops
    // to zero.
    shortValues({1, 2, 3});
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace hd
