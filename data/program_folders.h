#pragma once
// Where the program finds what it reads. A program in the build folder or in a
// copied folder has its read-only files (data files, label folders, help files,
// the demo vehicle) and the screen resource libraries beside itself, and these
// go first. An installed program, PREFIX/bin/harmodyne, finds them in
// PREFIX/share/harmodyne and in a private library folder below PREFIX/lib.

#include <filesystem>

namespace hd {

struct ProgramFolders {
    std::filesystem::path program;    // the folder of the executable
    std::filesystem::path readOnly;   // data files, label folders, help, demo vehicle
    std::filesystem::path libraries;  // the screen resource libraries

    // Everything beside the program.
    static ProgramFolders beside(const std::filesystem::path& programFolder);
    // The folders of a program in `programFolder`, found on the file system.
    static ProgramFolders find(const std::filesystem::path& programFolder);
};

// The folders of the running executable, found once.
const ProgramFolders& runningProgramFolders();

}  // namespace hd
