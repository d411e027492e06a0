/*
 * Builds the one-line identification text of a recording from its header, and replaces each CR or
 * LF in a text with a blank.
 */
#include "recording/recorded_values.h"

namespace hd {

std::string recordingTitle(const RecordingHeader& header) {
    return oneLine("Sterownik: " + header.partNumber + " " + header.component +
                   " Kodowanie: " + header.coding + " WSC: " + header.workshopCode);
}

std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

}  // namespace hd
