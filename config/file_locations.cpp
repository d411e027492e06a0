/*
 * Decides where the program reads and writes its files. The writability of the program's folder
 * chooses between files beside the program and files in the user's XDG folders. The result is one
 * FileLocations value, which setFileLocations copies into a single shared object and fileLocations
 * hands out. Until setFileLocations is called, fileLocations returns a default FileLocations whose
 * paths are all empty.
 */
#include "config/file_locations.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace hd {
namespace {

// Default-constructed at start; every reference obtained from fileLocations sees the value of the
// latest setFileLocations call.
FileLocations currentLocations;

// An absolute folder from the variable, or `fallback` below the home folder.
std::filesystem::path xdgFolder(const EnvironmentLookup& lookup, const char* variable,
                                const std::filesystem::path& fallback) {
    const char* value = lookup(variable);
    if (value && std::filesystem::path(value).is_absolute()) return value;
    const char* home = lookup("HOME");
    if (home && *home) return std::filesystem::path(home) / fallback;
    std::error_code error;
    return std::filesystem::temp_directory_path(error) / fallback;
}

}  // namespace

XdgFolders XdgFolders::fromEnvironment(const EnvironmentLookup& lookup) {
    return {xdgFolder(lookup, "XDG_CONFIG_HOME", ".config"),
            xdgFolder(lookup, "XDG_DATA_HOME", ".local/share")};
}

// For example, with the name "harmodyne", an unwritable folder, HOME=/home/u and no XDG variables,
// the result is /home/u/.config/harmodyne/harmodyne.ini and the data folder
// /home/u/.local/share/harmodyne.
FileLocations::FileLocations(const ProgramFolders& folders, std::string_view programName,
                             bool programFolderWritable, const XdgFolders& xdg)
    : folders_(folders) {
    const std::string name(programName);
    const std::string configName = name + ".ini";
    if (programFolderWritable) {
        configFile_ = folders_.program / configName;
        dataFolder_ = folders_.program;
    } else {
        configFile_ = xdg.configHome / name / configName;
        dataFolder_ = xdg.dataHome / name;
    }
}

// The file's stem becomes the name, so "/opt/x/tool.bin" gives "tool" and "tool.ini".
FileLocations::FileLocations(const std::filesystem::path& programFile, bool programFolderWritable,
                             const XdgFolders& xdg)
    : FileLocations(ProgramFolders::beside(programFile.parent_path()), programFile.stem().string(),
                    programFolderWritable, xdg) {}

FileLocations FileLocations::forRunningProgram(std::string_view programName) {
    const ProgramFolders& folders = runningProgramFolders();
    std::error_code error;
    // When the link cannot be read, the error leaves the name empty, and an empty programName then
    // yields an empty name.
    const std::string ownName =
        std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    // access tests the folder's write permission for the real user and group of the process.
    const bool writable = ::access(folders.program.c_str(), W_OK) == 0;
    return FileLocations(folders, programName.empty() ? std::string_view(ownName) : programName,
                         writable, XdgFolders::fromEnvironment(std::getenv));
}

std::filesystem::path FileLocations::configFileToRead() const {
    std::error_code error;
    // Beside the program, the written file is used even before it exists. Otherwise a missing user
    // file, or one whose existence cannot be checked, falls back to the same file name in the
    // read-only folder.
    if (writesBesideProgram() || std::filesystem::exists(configFile_, error)) return configFile_;
    return folders_.readOnly / configFile_.filename();
}

std::filesystem::path FileLocations::writableFile(std::string_view name) const {
    return dataFolder_ / name;
}

// Stops at the first folder that cannot be created. Folders that already exist are not an error.
bool FileLocations::createWritableFolders() const {
    if (writesBesideProgram()) return true;
    std::error_code error;
    std::filesystem::create_directories(configFile_.parent_path(), error);
    if (error) return false;
    std::filesystem::create_directories(dataFolder_, error);
    return !error;
}

const FileLocations& fileLocations() {
    return currentLocations;
}

void setFileLocations(const FileLocations& locations) {
    currentLocations = locations;
}

}  // namespace hd
