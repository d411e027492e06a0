#pragma once
// What a recording of measuring blocks holds: the unit it comes from and the
// values of each answer as the block screens show them.

#include <string>
#include <string_view>

namespace hd {

// The identification line at the top of a recording.
struct RecordingHeader {
    std::string partNumber, component, coding, workshopCode;
};

// One value of the 4-field screen as recorded.
struct RecordedValue {
    int formulaType = 0;
    std::string text, unit, description;
};

// "Sterownik: PART COMPONENT Kodowanie: CODING WSC: CODE", on one line.
std::string recordingTitle(const RecordingHeader& header);

// A text as one line of a file: a line break inside it becomes a blank, so
// that it cannot move the lines after it.
std::string oneLine(std::string_view text);

}  // namespace hd
