#include "data/program_folders.h"

#include <system_error>

namespace hd {
namespace {

// A file that every build puts beside the programs with the read-only files,
// and one of the screen resource libraries.
constexpr const char* kReadOnlyMarker = "Codes.dat";
constexpr const char* kLibraryMarker = "libRes800.so";

bool present(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The program's folder when it holds `marker`, else the installed folder when
// that exists; the program's folder again when neither does, so that a missing
// file is reported where a copied program looks for it.
std::filesystem::path chooseFolder(const std::filesystem::path& programFolder, const char* marker,
                                   const std::filesystem::path& installed) {
    if (present(programFolder / marker) || !present(installed)) return programFolder;
    return installed;
}

}  // namespace

ProgramFolders ProgramFolders::beside(const std::filesystem::path& programFolder) {
    return {programFolder, programFolder, programFolder};
}

ProgramFolders ProgramFolders::find(const std::filesystem::path& programFolder) {
    // HD_INSTALL_SHARE and HD_INSTALL_LIBRARIES: the installed folders relative
    // to the installed program's folder, from the build's install layout.
    return {programFolder,
            chooseFolder(programFolder, kReadOnlyMarker,
                         (programFolder / HD_INSTALL_SHARE).lexically_normal()),
            chooseFolder(programFolder, kLibraryMarker,
                         (programFolder / HD_INSTALL_LIBRARIES).lexically_normal())};
}

const ProgramFolders& runningProgramFolders() {
    static const ProgramFolders folders = [] {
        std::error_code error;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
        return ProgramFolders::find(error ? std::filesystem::current_path(error)
                                          : program.parent_path());
    }();
    return folders;
}

}  // namespace hd
