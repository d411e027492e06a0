#pragma once
// The workshop help's data: the index table's columns, the scrambled content
// file of each make and what its lines say.
//
// A content file is scrambled byte by byte as a whole, line ends included: a
// byte's seven-bit value depends on a fixed key text, used cyclically, and on
// the byte's running number in the file. The values 1-9, 11, 12 and 14-20
// stand for the eighteen Polish letters (the table of the coded text files),
// a carriage return is dropped and a line feed ends a line. Descrambled, the
// file is a sequence of entries:
//
//   TEMAT - Odczyt kodów usterek           the topic line
//   [Golf 1.9] [Volkswagen Passat B5 1.8T 1999 Silnik]    vehicle lines
//   text with <Bbold B>, <Rred R> and <Hheading H> parts, or a picture:
//   <IMGSRC=wtyk_obd.png>
//   [koniec]

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hd {

// The index: table "HELP" in "Help.db"; one row for each combination of the
// six columns that has an entry, in the order the help screen fills them.
inline constexpr std::string_view kHelpIndexFile = "Help.db";
inline constexpr std::string_view kHelpIndexTable = "HELP";
enum class HelpColumn { Make, Model, Year, Unit, Engine, Topic };
inline constexpr std::array<std::string_view, 6> kHelpColumnNames{"marka",     "model",  "rocznik",
                                                                  "sterownik", "silnik", "temat"};
inline constexpr std::string_view helpColumnName(HelpColumn column) {
    return kHelpColumnNames[static_cast<size_t>(column)];
}

// The folder of the pictures the entries show.
inline constexpr std::string_view kHelpPictureFolder = "Rysunki";
// Longer lines are cut here; the rest of such a line is dropped.
inline constexpr size_t kHelpLineLimit = 999;
inline constexpr std::string_view kHelpTopicPrefix = "TEMAT - ";
inline constexpr std::string_view kHelpEndMark = "[koniec]";

// "Audi.sys", "Seat.sys", "Skoda.sys" or "VW.sys"; empty for any other make.
std::string_view helpContentFileForMake(std::string_view make);

// The entry heading: the five values joined by blanks, every run of blanks
// made one and trailing blanks removed.
std::string helpHeading(std::string_view make, std::string_view model, std::string_view engine,
                        std::string_view year, std::string_view unit);

// Whether one of the bracket groups of `line` names the vehicle of `heading`:
// a group of five or more words equals the heading word for word, a shorter
// one has each of its words somewhere in the heading. An empty group names
// no vehicle.
bool vehicleLineMatches(std::string_view line, std::string_view heading);

// Reads the descrambled lines of a content file, in UTF-8, one at a time.
class HelpContentReader {
public:
    explicit HelpContentReader(std::istream& in) : in_(in) {}
    // False at the end of the input.
    bool nextLine(std::string& line);

private:
    std::istream& in_;
    uint32_t byteNumber_ = 0;  // of the last byte read, from 1
};

// Receives the lines of the entry, in order; false stops the reading.
using HelpLineSink = std::function<bool(const std::string& line)>;

// The three phases: the first line holding `topicMarker` ("TEMAT - " and the
// topic), then the first line after it that names the vehicle of `heading`,
// then each line to `draw` up to one holding "[koniec]" or the end. Returns
// the number (from 1) of the vehicle line, or nothing when the topic or the
// vehicle was not found.
std::optional<size_t> readHelpEntry(std::istream& content, std::string_view topicMarker,
                                    std::string_view heading, const HelpLineSink& draw);

// The scrambled bytes of a content file: `values` are the seven-bit values of
// its characters, line feeds included (see sevenBitValues).
std::string scrambleHelpValues(std::string_view values);

// What one content line says.
enum class HelpStyle { Plain, Red, Heading, Bold };
struct HelpTextPart {
    HelpStyle style;
    std::string text;
};
struct HelpLine {
    // A picture line: the file name it gives, empty names included.
    std::optional<std::string> picture;
    // A text line: its parts, one plain part for a line without marks.
    std::vector<HelpTextPart> parts;
    bool marked = false;  // the line holds style marks
};
HelpLine parseHelpLine(std::string_view line);

// The path of a picture inside the picture folder, with "/" between its
// parts; nothing for a name that would lead out of the folder (an absolute
// path, a ".." part) or has an empty part. Both "/" and "\" separate folders.
std::optional<std::string> helpPictureRelativePath(std::string_view name);

// The file a picture line names, with every symlink resolved; nothing when
// the name is refused by helpPictureRelativePath, when there is no such
// regular file, or when the resolved file does not lie inside the resolved `pictureFolder`
// (a link in the folder, or a linked folder on the way, pointing elsewhere).
std::optional<std::filesystem::path> helpPictureFile(const std::filesystem::path& pictureFolder,
                                                     std::string_view name);

}  // namespace hd
