// The CSV form of recordings: cells, numbers and times as a Polish
// spreadsheet reads them, and where a section opens.

#include "recording/recording_csv.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace hd {
namespace {

TEST(RecordingCsvTest, CellsWithSeparatorsQuotesOrLineBreaksAreQuoted) {
    const std::vector<std::string> cells{"plain", "a;b", "say \"hi\"", "two\nlines", "cr\r", ""};
    // A cell holding a semicolon, quote, LF or CR is put in quotes, with inner quotes doubled; an
    // empty cell stays empty. Each row ends with CRLF, so an empty row is just CRLF.
    EXPECT_EQ(csvRow(cells), "plain;\"a;b\";\"say \"\"hi\"\"\";\"two\nlines\";\"cr\r\";\r\n");
    EXPECT_EQ(csvRow(std::vector<std::string>{}), "\r\n");
}

TEST(RecordingCsvTest, DecimalNumbersTakeTheCommaAndOtherTextsStayAsTheyAre) {
    // Only a number with a single point and digits on both sides takes the comma, after the
    // surrounding spaces are trimmed; ".5", "12." and text with a unit stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"12.5", "12,5"}, {"-0.25", "-0,25"}, {"  800 ", "800"}, {"1,5", "1,5"},
        {"-3", "-3"},     {"1.2.3", "1.2.3"}, {"-", "-"},        {"", ""},
        {".5", ".5"},     {"12.", "12."},     {"ON", "ON"},      {"20.0 %", "20.0 %"},
    };
    for (const auto& [text, cell] : cases)
        EXPECT_EQ(csvValue(text), cell) << text;
}

TEST(RecordingCsvTest, SecondsHaveMillisecondsAndTheDecimalComma) {
    // The seconds are rounded to three decimals (3600.0016 gives 3600,002); negative and NaN times
    // give 0,000.
    const std::pair<double, const char*> cases[] = {
        {0, "0,000"},
        {12.5, "12,500"},
        {3600.0016, "3600,002"},
        {-1, "0,000"},
        {std::numeric_limits<double>::quiet_NaN(), "0,000"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(csvSeconds(seconds), text) << seconds;
}

TEST(RecordingCsvTest, ASectionOpensAtANewBlockAndWhenTheHeadingsChange) {
    CsvRecording csv;
    csv.beginBlock(7);
    const std::vector<RecordedValue> two{{1, "800", "/min", "Obroty"}, {37, "ON", "", "Stan"}};
    std::vector<RecordedValue> three = two;
    three.push_back({95, "Tekst", "-", "-"});
    std::string text = csv.sample(0, two);
    text += csv.sample(0.5, two);
    text += csv.sample(1, three);  // the same block, one value more
    csv.beginBlock(8);
    text += csv.sample(1.5, three);
    // The first section starts without a blank row, and each later section starts with one. A
    // value named "-" is headed by its position (3), and an empty unit leaves the bare name.
    EXPECT_EQ(text,
              "Numer bloku;7\r\nCzas [s];Obroty [/min];Stan\r\n0,000;800;ON\r\n0,500;800;ON\r\n"
              "\r\nNumer bloku;7\r\nCzas [s];Obroty [/min];Stan;3\r\n1,000;800;ON;Tekst\r\n"
              "\r\nNumer bloku;8\r\nCzas [s];Obroty [/min];Stan;3\r\n1,500;800;ON;Tekst\r\n");
}

}  // namespace
}  // namespace hd
