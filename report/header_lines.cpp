/*
 * Reads and writes the printout's four header lines in the configuration file's header section.
 * When a write fails, the lines are held in a function-local static, tagged with the path they
 * were meant for. Reading lays held lines over the stored ones while the configuration path still
 * matches. A later successful write drops them.
 */
#include "report/header_lines.h"

#include <algorithm>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/file_locations.h"

namespace hd {
namespace {

// Lines the configuration file could not take: they hold until the program
// ends, for that file.
struct UnsavedLines {
    std::filesystem::path file;
    PrintoutHeader lines;
};

// A function-local static, so the record is built on first use and lives until the program ends.
UnsavedLines& unsaved() {
    static UnsavedLines lines;
    return lines;
}

PrintoutHeader unsavedLines() {
    // Held lines count only for the file they failed on; if the configuration path now differs,
    // all four come back empty and the stored text is used.
    return unsaved().file == fileLocations().configFile() ? unsaved().lines : PrintoutHeader{};
}

}  // namespace

PrintoutHeader readHeaderLines() {
    const ConfigFile config = ConfigFile::load(fileLocations().configFileToRead());
    const PrintoutHeader kept = unsavedLines();
    PrintoutHeader lines;
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = !kept[i].isEmpty()
                       ? kept[i]
                       : QString::fromStdString(
                             config.value(config::kSectionHeader, config::kHeaderLineKeys[i], ""));
    return lines;
}

std::optional<QString> writeHeaderLines(const PrintoutHeader& lines) {
    // When all four are empty nothing would change, so the file is neither loaded nor saved and no
    // failure is reported.
    if (std::ranges::all_of(lines, &QString::isEmpty)) return std::nullopt;
    ConfigFile config = ConfigFile::load(fileLocations().configFileToRead());
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            config.setValue(config::kSectionHeader, config::kHeaderLineKeys[i],
                            lines[i].toStdString());
    const std::filesystem::path& file = fileLocations().configFile();
    if (config.save(file)) {
        unsaved() = {};
        return std::nullopt;
    }
    // Merges over lines held from an earlier failure, so repeated failed saves keep every line
    // entered since, not just the latest ones.
    PrintoutHeader kept = unsavedLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) kept[i] = lines[i];
    unsaved() = {file, kept};
    return QString::fromStdString(config.saveFailure(file));
}

}  // namespace hd
