#pragma once
// Where the program's files live. What it reads (data files, label folders,
// help files, the screen resource libraries) lies beside the program, or for
// an installed program in its share and library folders (data/program_folders.h).
// What it writes (the configuration file, printouts, recordings) goes beside
// the program too when that folder is writable; for an installed copy it goes
// to the user's XDG configuration and data folders instead. No other code
// builds these paths.

#include <filesystem>
#include <functional>
#include <string_view>

#include "data/program_folders.h"

namespace hd {

// A variable's value, nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The user's base folders, resolved from the XDG variables.
struct XdgFolders {
    std::filesystem::path configHome;  // $XDG_CONFIG_HOME or ~/.config
    std::filesystem::path dataHome;    // $XDG_DATA_HOME or ~/.local/share

    static XdgFolders fromEnvironment(const EnvironmentLookup& lookup);
};

class FileLocations {
public:
    FileLocations() = default;
    // The program `programName` with its folders, the writability of its
    // folder and the user's folders.
    FileLocations(const ProgramFolders& folders, std::string_view programName,
                  bool programFolderWritable, const XdgFolders& xdg);
    // A program that has everything beside itself.
    FileLocations(const std::filesystem::path& programFile, bool programFolderWritable,
                  const XdgFolders& xdg);
    // The program `programName` in the running executable's folder ("harmodyne"
    // for the command-line tool, which shares its configuration), as the
    // folders and the environment find it.
    static FileLocations forRunningProgram(std::string_view programName = {});

    // The folder of the read-only files and label folders.
    const std::filesystem::path& readOnlyFolder() const { return folders_.readOnly; }
    // The folder of the screen resource libraries.
    const std::filesystem::path& libraryFolder() const { return folders_.libraries; }

    // The configuration file: the program's name with ".ini", in the writable
    // configuration folder.
    const std::filesystem::path& configFile() const { return configFile_; }
    // The file to read the configuration from: the written one, or, before the
    // user has one, the copy among the read-only files.
    std::filesystem::path configFileToRead() const;

    // A file or folder that the program writes ("Wydruki", "Parametry", ...).
    std::filesystem::path writableFile(std::string_view name) const;
    bool writesBesideProgram() const { return dataFolder_ == folders_.program; }

    // Creates the user's folders when the files are written there. False when
    // that fails.
    bool createWritableFolders() const;

private:
    ProgramFolders folders_;
    std::filesystem::path configFile_;
    std::filesystem::path dataFolder_;
};

// The locations of this run, set once at start.
const FileLocations& fileLocations();
void setFileLocations(const FileLocations& locations);

}  // namespace hd
