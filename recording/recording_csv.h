#pragma once
// A recording of measuring blocks as a table for a Polish spreadsheet: ";"
// between cells, "," as the decimal mark, lines ending in CR LF, UTF-8 with a
// byte order mark (without it a spreadsheet reads the file in the system's
// code page and garbles the Polish letters).
//
// The table opens with the identification line and an empty line. Each block
// is a section: a line naming the block, a heading row ("Czas [s]", then one
// heading a value) and a row an answer (the seconds since the recording
// started, then the values); an empty line stands between sections.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recording/recorded_values.h"

namespace hd {

// The cells as one row: separated by ";", ended by CR LF. A cell holding ";",
// a quote or a line break is quoted, its quotes doubled.
std::string csvRow(std::span<const std::string> cells);

// Seconds to the millisecond with a decimal comma: "12,345".
std::string csvSeconds(double seconds);

// A value text as a spreadsheet takes it: a decimal number without the blanks
// around it and with a decimal comma; any other text as it is.
std::string csvValue(std::string_view text);

// The text of the table, piece by piece, for appending to a file as the
// recording goes.
class CsvRecording {
public:
    // The identification line and the empty line after it, after the byte order mark.
    static std::string title(const RecordingHeader& header);

    // The next answer opens a section for this block.
    void beginBlock(int blockNumber);

    // The rows of one answer of the 4-field screen: each value headed by its
    // description and unit. A section opens first at a new block, and also
    // when the headings change within a block, so that every row of a
    // section has the cells its heading row names.
    std::string sample(double seconds, std::span<const RecordedValue> values);
    // The same for the 10-field screen: the value texts, headed "1" to "10".
    std::string rawSample(double seconds, std::span<const std::string> texts);

private:
    // `headings`: the whole heading row, the time's heading first.
    std::string rows(double seconds, std::vector<std::string> headings,
                     std::span<const std::string> values);

    int block_ = 0;
    bool sectionOpen_ = false;
    bool firstSection_ = true;
    std::vector<std::string> headings_;
};

}  // namespace hd
