// Every way the program replaces a file by renaming a new one over it, against
// the kinds of thing that may stand at the target: only a regular file the
// user may write is replaced (keeping its permissions), a symbolic link is
// followed and stays a link, and nothing else is touched.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "config/atomic_file.h"
#include "config/config_file.h"
#include "recording/recording_file.h"
#include "support/temp_folder.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

constexpr std::string_view kOld = "old contents\n";
constexpr std::string_view kNew = "a=1\n";

// The name a writer is given; where the new contents should land when it is
// allowed (the file a link leads to); the reason it is refused otherwise.
struct Target {
    fs::path name;
    fs::path lands;
    std::string refusal;  // empty: the writer succeeds
    mode_t keptMode = 0644;
};

fs::path regular(const TempFolder& folder, std::string_view name, mode_t mode) {
    const fs::path file = folder.write(name, kOld);
    ::chmod(file.c_str(), mode);
    return file;
}

bool makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.string().size() >= sizeof(address.sun_path)) return false;
    std::strcpy(address.sun_path, path.c_str());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// Each kind of target, set up in `folder`; a kind this process cannot make
// (a device node without the right to make one) is left out.
std::vector<std::pair<std::string, Target>> targets(const TempFolder& folder) {
    const std::string notRegular = fileErrorReason(ENODEV);
    std::vector<std::pair<std::string, Target>> all;
    all.push_back({"new file", {folder / "new.csv", folder / "new.csv", "", 0644}});
    const fs::path plain = regular(folder, "plain.csv", 0640);
    all.push_back({"regular file", {plain, plain, "", 0640}});
    // Read-only for root too: nobody has a write permission.
    const fs::path readOnly = regular(folder, "read-only.csv", 0444);
    all.push_back({"read-only file", {readOnly, readOnly, "brak uprawnień"}});
    const fs::path pointed = regular(folder, "sub/pointed.csv", 0600);
    fs::create_symlink("sub/pointed.csv", folder / "link.csv");
    all.push_back({"link to a file", {folder / "link.csv", pointed, "", 0600}});
    fs::create_symlink("sub/absent.csv", folder / "dangling.csv");
    all.push_back({"dangling link", {folder / "dangling.csv", folder / "sub/absent.csv", ""}});
    const fs::path readOnlyPointed = regular(folder, "sub/read-only.csv", 0444);
    fs::create_symlink(readOnlyPointed, folder / "link-read-only.csv");
    all.push_back({"link to a read-only file",
                   {folder / "link-read-only.csv", readOnlyPointed, "brak uprawnień"}});
    fs::create_directory(folder / "folder.csv");
    all.push_back({"folder", {folder / "folder.csv", {}, "pod tą nazwą jest folder"}});
    fs::create_directory_symlink("folder.csv", folder / "link-folder.csv");
    all.push_back(
        {"link to a folder", {folder / "link-folder.csv", {}, "pod tą nazwą jest folder"}});
    ::mkfifo((folder / "fifo.csv").c_str(), 0644);
    all.push_back({"FIFO", {folder / "fifo.csv", {}, notRegular}});
    if (makeSocket(folder / "socket.csv"))
        all.push_back({"socket", {folder / "socket.csv", {}, notRegular}});
    // The numbers of /dev/full.
    if (::mknod((folder / "full.csv").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0)
        all.push_back({"device node", {folder / "full.csv", {}, notRegular}});
    all.push_back({"missing folder", {folder / "none/x.csv", {}, "folder nie istnieje"}});
    all.push_back({"file as folder", {plain / "x.csv", {}, "w ścieżce jest plik zamiast folderu"}});
    all.push_back({"empty name", {"", {}, "nie podano nazwy pliku"}});
    return all;
}

// A writer of the program, given the target's name; the message it gives
// when it fails ("" when it succeeds).
using Writer = std::function<std::string(const fs::path& target, const TempFolder& folder)>;

std::string errnoText(bool written) {
    return written ? "" : "(" + fileErrorReason(errno) + ")";
}

const std::vector<std::pair<std::string, Writer>> kWriters = {
    // Reports, identification texts, the data files.
    {"writeFileAtomically",
     [](const fs::path& target, const TempFolder&) {
         return errnoText(writeFileAtomically(target, kNew));
     }},
    {"configuration",
     [](const fs::path& target, const TempFolder&) {
         ConfigFile config = ConfigFile::parse("");
         config.setValue("a", "b", "c");
         return config.save(target) ? "" : config.saveFailure(target);
     }},
    // A recording's save in the screens and the end of --csv.
    {"moveFileReplacing",
     [](const fs::path& target, const TempFolder& folder) {
         const fs::path source = folder.write("work/recording", kNew);
         ::chmod(source.c_str(), 0644);
         std::string error;
         return moveFileReplacing(source, target, error) ? "" : error;
     }},
    // --csv before connecting: the temporary file beside the target.
    {"createBeside then move",
     [](const fs::path& target, const TempFolder&) {
         std::string error;
         auto file = RecordingFile::createBeside(target, error);
         if (!file) return error;
         file->append(kNew);
         file->close();
         return moveFileReplacing(file->path(), target, error) ? "" : error;
     }},
};

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SaveTarget, OnlyARegularFileTheUserMayWriteIsReplaced) {
    for (const auto& [writerName, writer] : kWriters) {
        TempFolder folder;
        for (const auto& [kind, target] : targets(folder)) {
            SCOPED_TRACE(writerName + ": " + kind);
            struct stat before {};
            const bool existed = ::lstat(target.name.c_str(), &before) == 0;
            const std::string failure = writer(target.name, folder);
            struct stat after {};
            const bool exists = ::lstat(target.name.c_str(), &after) == 0;
            if (target.refusal.empty()) {
                EXPECT_EQ(failure, "");
                const std::string expected =
                    writerName == "configuration" ? "[a]\nb=c\n" : std::string(kNew);
                EXPECT_EQ(contentsOf(target.lands), expected);
                struct stat landed {};
                ASSERT_EQ(::lstat(target.lands.c_str(), &landed), 0);
                EXPECT_TRUE(S_ISREG(landed.st_mode));
                EXPECT_EQ(landed.st_mode & 07777, target.keptMode);
                // A link stays the link it was.
                if (existed) {
                    EXPECT_EQ(before.st_mode & S_IFMT, after.st_mode & S_IFMT);
                }
            } else {
                EXPECT_NE(failure.find("(" + target.refusal + ")"), std::string::npos) << failure;
                ASSERT_EQ(existed, exists);
                if (existed) {
                    EXPECT_EQ(before.st_mode, after.st_mode);
                    EXPECT_EQ(before.st_ino, after.st_ino);
                    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
                }
                if (!target.lands.empty()) {
                    EXPECT_EQ(contentsOf(target.lands), kOld);
                }
            }
        }
        // No temporary file is left behind, whatever happened.
        for (const fs::path& dir : {folder.path(), folder / "sub"})
            for (const auto& entry : fs::directory_iterator(dir))
                EXPECT_FALSE(entry.path().filename().string().starts_with("."))
                    << writerName << ": " << entry.path();
    }
}

TEST(SaveTarget, AWriteThatFailsMidwayLeavesTheOldFile) {
    // As on a full disk.
    TempFolder folder;
    const fs::path file = regular(folder, "x.csv", 0640);
    EXPECT_FALSE(replaceFileAtomically(file, [](int fd) {
        writeAllBytes(fd, "part");
        errno = ENOSPC;
        return false;
    }));
    EXPECT_EQ(fileErrorReason(errno), "brak miejsca na dysku");
    EXPECT_EQ(folder.read("x.csv"), kOld);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace hd
