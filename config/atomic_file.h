#pragma once
// Writing a whole file so that a crash leaves either the old file or the new
// one, never a part; and only where the user means a file to be replaced.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace hd {

// Where a new file for `path` goes, or why none may.
struct SaveTarget {
    // The file to replace or create: `path` itself, or the file a symbolic
    // link at `path` leads to (followed, so the link stays a link).
    std::filesystem::path file;
    // 0 when `file` may be written; else why not, as an errno value: EISDIR
    // for a folder, ENODEV for anything else that is not a regular file (a
    // device, a pipe, a socket), EACCES for a file or folder the user may not
    // write (a file without any write permission counts as read-only even for
    // root: somebody made it so on purpose), ENOENT or ENOTDIR for a folder
    // that is missing, EINVAL for an empty name.
    int error = 0;
    // The permissions a new file takes: those of the file it replaces.
    mode_t mode = 0644;
    bool exists = false;
    uid_t owner = 0;
    gid_t group = 0;
};
SaveTarget checkSaveTarget(const std::filesystem::path& path);

// Writes `contents` to a temporary file beside the target and renames it over
// the target (see checkSaveTarget), flushed to the disk first. A replaced
// file keeps its permissions. False (nothing changed, errno set) when the
// target may not be written or any step fails.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// The same with the contents written by `write` to the temporary file's
// descriptor, for contents too large to hold at once; `write` returns false
// when it failed. errno tells why any step failed.
bool replaceFileAtomically(const std::filesystem::path& path,
                           const std::function<bool(int fd)>& write);

// Writes all of `bytes` to `fd`, going on after interrupted and partial
// writes. False (errno set) when a write fails.
bool writeAllBytes(int fd, std::string_view bytes);

// Why a file operation failed, in Polish, from its errno.
std::string fileErrorReason(int errnum);

// "Nie udało się zapisać pliku:\nPATH\n(REASON)".
std::string fileWriteMessage(const std::filesystem::path& path, std::string_view reason);

}  // namespace hd
