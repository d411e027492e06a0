#pragma once
// Where the program's files live. Everything it reads (data files, label
// folders, the screen resource libraries) lies beside the program. What it
// writes (the configuration file, printouts, recordings) goes beside the
// program too when that folder is writable; for an installed copy it goes to
// the user's XDG configuration and data folders instead. No other code builds
// these paths.

#include <filesystem>
#include <functional>
#include <string_view>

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
    FileLocations(const std::filesystem::path& programFile, bool programFolderWritable,
                  const XdgFolders& xdg);
    // The running program, the writability of its folder and the environment.
    static FileLocations forRunningProgram();

    const std::filesystem::path& programFolder() const { return programFolder_; }
    // A file or folder that the program reads, beside the program.
    std::filesystem::path besideProgram(std::string_view name) const;

    // The configuration file: the program's name with ".ini", in the writable
    // configuration folder.
    const std::filesystem::path& configFile() const { return configFile_; }
    // The file to read the configuration from: the written one, or, before the
    // user has one, the copy beside the program.
    std::filesystem::path configFileToRead() const;

    // A file or folder that the program writes ("Wydruki", "Parametry", ...).
    std::filesystem::path writableFile(std::string_view name) const;
    bool writesBesideProgram() const { return dataFolder_ == programFolder_; }

    // Creates the user's folders when the files are written there. False when
    // that fails.
    bool createWritableFolders() const;

private:
    std::filesystem::path programFolder_;
    std::filesystem::path configFile_;
    std::filesystem::path dataFolder_;
};

// The locations of this run, set once at start.
const FileLocations& fileLocations();
void setFileLocations(const FileLocations& locations);

}  // namespace hd
