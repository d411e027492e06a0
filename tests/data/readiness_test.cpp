// Recognising the readiness answer and turning the status byte into rows.

#include "data/readiness.h"

#include <gtest/gtest.h>

#include <vector>

namespace hd {
namespace {

// Before anything is decoded, each row reads as not passed.
TEST(Readiness, RowsStartAsUntested) {
    for (const std::string& row : initialReadinessResults()) {
        EXPECT_EQ(row, "Usterka lub przerwany test");
    }
}

// Status 00 turns every row into a working row. The code string is the status's eight bits written
// most significant first.
TEST(Readiness, ClearStatusIsAllWorking) {
    ReadinessResults results = initialReadinessResults();
    std::string code;
    decodeReadiness(0x00, ReadinessLink::KLine, results, code);
    for (const std::string& row : results)
        EXPECT_EQ(row, "Sprawny");
    EXPECT_EQ(code, "00000000");
}

// 81 is 1000 0001: bit 7 drives results[0] and bit 0 drives results[7], and the six rows between
// stay working. The code starts as "stale" and must come out replaced, not appended to.
TEST(Readiness, BitSevenIsRowOneAndBitZeroRowEight) {
    ReadinessResults results = initialReadinessResults();
    std::string code = "stale";
    decodeReadiness(0x81, ReadinessLink::KLine, results, code);
    EXPECT_EQ(code, "10000001");
    EXPECT_EQ(results[0], "Usterka");
    EXPECT_EQ(results[7], "Usterka");
    for (size_t row = 1; row < 7; ++row)
        EXPECT_EQ(results[row], "Sprawny") << row;
}

// Here results does not come from initialReadinessResults, yet the rows are checked, so
// decodeReadiness must write every row itself. The Can link uses a differently worded fault text.
TEST(Readiness, CanUnitsWordTheFaultDifferently) {
    ReadinessResults results;
    std::string code;
    decodeReadiness(0x80, ReadinessLink::Can, results, code);
    EXPECT_EQ(results[0], "Usterka lub test przerwany");
    EXPECT_EQ(results[1], "Sprawny");
    EXPECT_EQ(code, "10000000");
}

// The status is the third byte of a three-byte value block whose first byte is 10, and only block
// title E7 is accepted. Titles 0A and F4, a first byte of 11, and a block cut to two bytes all
// give no status.
TEST(Readiness, Kw1281AnswerNeedsAStatusValueBlock) {
    const std::vector<uint8_t> statusValue = {0x10, 0x00, 0x81};
    EXPECT_EQ(kw1281ReadinessStatus(0xE7, statusValue), 0x81);
    EXPECT_EQ(kw1281ReadinessStatus(0x0A, statusValue), std::nullopt);  // refused
    EXPECT_EQ(kw1281ReadinessStatus(0xF4, statusValue), std::nullopt);
    EXPECT_EQ(kw1281ReadinessStatus(0xE7, std::vector<uint8_t>{0x11, 0x00, 0x81}), std::nullopt);
    EXPECT_EQ(kw1281ReadinessStatus(0xE7, std::vector<uint8_t>{0x10, 0x00}), std::nullopt);
}

// The status is read from the positive reply 61 for block 64, followed by the same 10 xx status
// triple. Another block, another first byte, a 7F refusal and a triple cut short all give no
// status.
TEST(Readiness, Kwp2000AnswerNeedsBlock100WithAStatusValue) {
    EXPECT_EQ(kwp2000ReadinessStatus(std::vector<uint8_t>{0x61, 0x64, 0x10, 0x00, 0x81}), 0x81);
    EXPECT_EQ(kwp2000ReadinessStatus(std::vector<uint8_t>{0x61, 0x65, 0x10, 0x00, 0x81}),
              std::nullopt);
    EXPECT_EQ(kwp2000ReadinessStatus(std::vector<uint8_t>{0x61, 0x64, 0x01, 0x00, 0x81}),
              std::nullopt);
    EXPECT_EQ(kwp2000ReadinessStatus(std::vector<uint8_t>{0x7F, 0x21, 0x31}), std::nullopt);
    EXPECT_EQ(kwp2000ReadinessStatus(std::vector<uint8_t>{0x61, 0x64, 0x10, 0x00}), std::nullopt);
}

}  // namespace
}  // namespace hd
