// The mode 01 table: formulas against worked values, bit fields as text, the
// splitting of answers with several PIDs, and answers that must not decode.

#include "data/obd/obd_pids.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/obd/obd_readiness.h"

namespace hd::obd {
namespace {

// One row of the formula table: the PID, its data bytes A, B, ... without the mode and PID bytes,
// the index of the decoded value to check, and the expected number, text and unit. The text also
// fixes how many decimals each formula shows.
struct FormulaCase {
    uint8_t pid;
    std::vector<uint8_t> data;
    size_t valueIndex;
    double number;
    std::string text;
    std::string unit;
};

TEST(ObdPids, FormulasGiveTheWorkedValues) {
    const std::vector<FormulaCase> cases = {
        {0x04, {0x80}, 0, 50.196, "50.2", "%"},
        {0x05, {0x7B}, 0, 83, "83", "°C"},
        {0x06, {0x00}, 0, -100, "-100.0", "%"},
        {0x07, {0x80}, 0, 0, "0.0", "%"},
        {0x0A, {0x64}, 0, 300, "300", "kPa"},
        {0x0B, {0x65}, 0, 101, "101", "kPa"},
        {0x0C, {0x1A, 0xF8}, 0, 1726, "1726.00", "obr/min"},
        {0x0D, {0x32}, 0, 50, "50", "km/h"},
        {0x0E, {0x00}, 0, -64, "-64.0", "° przed GMP"},
        {0x10, {0x01, 0xF4}, 0, 5, "5.00", "g/s"},
        {0x11, {0xFF}, 0, 100, "100.0", "%"},
        {0x14, {0x5A, 0x80}, 0, 0.45, "0.450", "V"},
        {0x14, {0x5A, 0x80}, 1, 0, "0.0", "%"},
        {0x1F, {0x01, 0x00}, 0, 256, "256", "s"},
        {0x23, {0x00, 0x0A}, 0, 100, "100", "kPa"},
        {0x24, {0x80, 0x00, 0x80, 0x00}, 0, 1, "1.000", ""},
        {0x24, {0x80, 0x00, 0x80, 0x00}, 1, 4, "4.000", "V"},
        {0x34, {0x80, 0x00, 0x7F, 0x00}, 1, -1, "-1.00", "mA"},
        {0x32, {0xFF, 0x38}, 0, -50, "-50.00", "Pa"},
        {0x3C, {0x10, 0x68}, 0, 380, "380.0", "°C"},
        {0x42, {0x30, 0x39}, 0, 12.345, "12.345", "V"},
        {0x44, {0x80, 0x00}, 0, 1, "1.000", ""},
        {0x4F, {0x01, 0x02, 0x03, 0x04}, 3, 40, "40", "kPa"},
        {0x50, {0x0C, 0x00, 0x00, 0x00}, 0, 120, "120", "g/s"},
        {0x5D, {0x69, 0x00}, 0, 0, "0.00", "°"},
        {0x5E, {0x00, 0x64}, 0, 5, "5.00", "l/h"},
        {0x61, {0x7D}, 0, 0, "0", "%"},
        {0x64, {0x00, 0x7D, 0x96, 0xC8, 0xE1}, 4, 100, "100", "%"},
    };
    for (const FormulaCase& c : cases) {
        // All rows run inside one test, so the trace puts the PID and value index on every failure
        // message; without it a failed EXPECT would not say which row it came from.
        SCOPED_TRACE(testing::Message() << "PID " << hexByte(c.pid) << " value " << c.valueIndex);
        const Decoded<PidReading> reading = decodePid(c.pid, c.data);
        // An ASSERT inside the loop returns from the whole test, so the first row that fails to
        // decode hides the rows after it; the decoder's error text is printed to show why it
        // failed.
        ASSERT_TRUE(reading) << reading.error;
        // Guards the indexing below: a PID that yields fewer values than the row expects fails
        // here instead of reading past the end of the vector.
        ASSERT_GT(reading.value->values.size(), c.valueIndex);
        const ObdValue& value = reading.value->values[c.valueIndex];
        ASSERT_TRUE(value.number.has_value());
        EXPECT_NEAR(*value.number, c.number, 0.001);
        EXPECT_EQ(value.text, c.text);
        EXPECT_EQ(value.unit, c.unit);
    }
}

// Each PID's values are compared as one list of texts, which checks both how many values it yields
// and their order. 13 with 33 (bits 0, 1, 4 and 5) becomes one joined text, while 14 with B = FF
// yields a second text. Enumeration values outside the table (1C 16, 51 C8) show their decimal
// value in the text, and the 00 bitmap lists every PID it marks.
TEST(ObdPids, BitFieldsAndEnumerationsBecomeText) {
    struct TextCase {
        uint8_t pid;
        std::vector<uint8_t> data;
        std::vector<std::string> texts;
    };
    const std::vector<TextCase> cases = {
        {0x03, {0x02, 0x00}, {"pętla zamknięta (sondy lambda)", "brak układu"}},
        {0x12, {0x04}, {"do atmosfery lub wyłączone"}},
        {0x13, {0x33}, {"rząd 1 czujnik 1, rząd 1 czujnik 2, rząd 2 czujnik 1, rząd 2 czujnik 2"}},
        {0x1C, {0x06}, {"EOBD (Europa)"}},
        {0x1C, {0x16}, {"wartość zarezerwowana (22)"}},
        {0x1E, {0x01}, {"aktywny"}},
        {0x51, {0x04}, {"olej napędowy"}},
        {0x51, {0xC8}, {"wartość zarezerwowana (200)"}},
        {0x02, {0x01, 0x23}, {"P0123"}},
        {0x14, {0x5A, 0xFF}, {"0.450", "sonda nie służy do korekty"}},
        {0x00, {0xBE, 0x1F, 0xA8, 0x13}, {"01 03 04 05 06 07 0C 0D 0E 0F 10 11 13 15 1C 1F 20"}},
        {0x01,
         {0x81, 0x07, 0x65, 0x21},
         {"MIL włączona, kodów: 1, zapłon iskrowy, zakończone monitory: 5 z 7"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "PID " << hexByte(c.pid));
        const Decoded<PidReading> reading = decodePid(c.pid, c.data);
        ASSERT_TRUE(reading) << reading.error;
        std::vector<std::string> texts;
        for (const ObdValue& value : reading.value->values)
            texts.push_back(value.text);
        EXPECT_EQ(texts, c.texts);
    }
}

// Each PID from 00 through 64 must have both a data length and a non-empty name, and 65 must have
// no length; that missing length is what makes the answer containing PID 65 fail further down.
TEST(ObdPids, TableCoversEveryPidUpTo64) {
    for (int pid = 0; pid <= 0x64; ++pid) {
        EXPECT_TRUE(pidDataLength(static_cast<uint8_t>(pid)).has_value()) << hexByte(pid);
        EXPECT_FALSE(pidName(static_cast<uint8_t>(pid)).empty()) << hexByte(pid);
    }
    EXPECT_FALSE(pidDataLength(0x65).has_value());
}

// Bit 7 of the first byte stands for base+1 and bit 0 of the last byte for base+32. For example,
// BE = 1011 1110 marks 01 and 03 through 07.
TEST(ObdPids, BitmapListsTheIdsAfterItsBase) {
    EXPECT_EQ(idsFromBitmap(0x00, std::vector<uint8_t>{0xBE, 0x1F, 0xA8, 0x13}),
              (std::vector<uint8_t>{0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F,
                                    0x10, 0x11, 0x13, 0x15, 0x1C, 0x1F, 0x20}));
    EXPECT_EQ(idsFromBitmap(0xE0, std::vector<uint8_t>{0x80, 0x00, 0x00, 0x01}),
              (std::vector<uint8_t>{0xE1}));  // nothing beyond FF
    // An all-zero bitmap gives an empty list, not an error.
    EXPECT_TRUE(idsFromBitmap(0x40, std::vector<uint8_t>{0, 0, 0, 0}).empty());
}

// After the 41 byte, each PID is followed by as many bytes as pidDataLength gives it: 0C takes 1A
// F8, 0D takes 32 and 05 takes 7B. One wrong length in the table would shift every later PID.
TEST(ObdPids, AnswerWithSeveralPidsIsSplitByTheirLengths) {
    const std::vector<uint8_t> answer = {0x41, 0x0C, 0x1A, 0xF8, 0x0D, 0x32, 0x05, 0x7B};
    const auto readings = decodePidAnswer(answer, 0x01);
    ASSERT_TRUE(readings) << readings.error;
    ASSERT_EQ(readings.value->size(), 3u);
    EXPECT_EQ((*readings.value)[0].values[0].text, "1726.00");
    EXPECT_EQ((*readings.value)[1].values[0].text, "50");
    EXPECT_EQ((*readings.value)[2].values[0].text, "83");
}

// In the 42 answer each PID is followed by a frame number byte before its data: 02 00 | 01 23,
// then 0C 00 | 1A F8. The 00 frame bytes must be skipped for 01 23 to read as P0123.
TEST(ObdPids, FreezeFrameAnswerSkipsTheFrameNumber) {
    const std::vector<uint8_t> answer = {0x42, 0x02, 0x00, 0x01, 0x23, 0x0C, 0x00, 0x1A, 0xF8};
    const auto readings = decodePidAnswer(answer, 0x02);
    ASSERT_TRUE(readings) << readings.error;
    ASSERT_EQ(readings.value->size(), 2u);
    EXPECT_EQ((*readings.value)[0].values[0].text, "P0123");
    EXPECT_EQ((*readings.value)[1].values[0].text, "1726.00");
}

// Each answer must fail, and its error must contain the given fragment, so the kind of failure is
// checked too. The cases are an unknown PID (65) between good ones, 0C cut to one data byte, a
// lone mode byte, a 7F refusal with mode and code, an answer of mode 49 when 01 was asked, and no
// bytes at all.
TEST(ObdPids, AnswersThatDoNotAddUpAreErrors) {
    struct BadCase {
        std::vector<uint8_t> answer;
        std::string inError;
    };
    const std::vector<BadCase> cases = {
        {{0x41, 0x0C, 0x1A, 0xF8, 0x65, 0x00, 0x0D, 0x32}, "nieznany PID 65"},
        {{0x41, 0x0C, 0x1A}, "za mało bajtów dla PID 0C"},
        {{0x41}, "za krótka"},
        {{0x7F, 0x01, 0x31}, "tryb 01 (dane bieżące): odmowa - żądanie poza zakresem"},
        {{0x49, 0x0C, 0x1A, 0xF8}, "odpowiedź innego trybu"},
        {{}, "pusta"},
    };
    for (const BadCase& c : cases) {
        const auto readings = decodePidAnswer(c.answer, 0x01);
        EXPECT_FALSE(readings);
        EXPECT_NE(readings.error.find(c.inError), std::string::npos) << readings.error;
    }
    // decodePid on its own also refuses a known PID given too few bytes and a PID missing from the
    // table.
    EXPECT_FALSE(decodePid(0x0C, std::vector<uint8_t>{0x1A}));
    EXPECT_FALSE(decodePid(0x99, std::vector<uint8_t>{0x1A}));
}

}  // namespace
}  // namespace hd::obd
