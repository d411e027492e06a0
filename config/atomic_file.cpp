/*
 * Decides where a save may go and replaces files in one rename. checkSaveTarget follows symbolic
 * links by hand, at most kMaxLinks of them, using lstat and read_symlink. It then checks the final
 * file, or for a new file its folder, and reports the result as an errno value.
 * replaceFileAtomically relies on that check: it writes a hidden temporary file in the same
 * folder, copies the owner and mode, flushes to disk, and renames the temporary over the target.
 * On any failure it removes the temporary and restores the first errno. fileErrorReason and
 * fileWriteMessage turn that errno into the user's message.
 */
#include "config/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace hd {
namespace {

// Links followed before giving up, as the kernel does.
constexpr int kMaxLinks = 40;

// A bare file name gives ".", so checks and the temporary file use the current folder.
std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Access as the user who runs the program, not as its real user only.
bool userMayWrite(const std::filesystem::path& path, int mode) {
    // AT_EACCESS checks against the effective user and group IDs.
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// Creating the temporary file and renaming it need both write and search permission on the folder.
int folderError(const std::filesystem::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
    return userMayWrite(folder, W_OK | X_OK) ? 0 : errno;
}

}  // namespace

// Example: for a link /home/u/cfg pointing to ../shared/cfg, the loop continues with
// /home/u/../shared/cfg. An absolute link target replaces the path whole.
SaveTarget checkSaveTarget(const std::filesystem::path& path) {
    SaveTarget target{.file = path};
    if (path.empty()) {
        target.error = EINVAL;
        return target;
    }
    struct stat status {};
    for (int links = 0;; ++links) {
        if (::lstat(target.file.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                target.error = errno;
                return target;
            }
            // A new file (also where a dangling link leads): its folder must take it.
            target.error =
                target.file.filename().empty() ? EINVAL : folderError(folderOf(target.file));
            return target;
        }
        if (!S_ISLNK(status.st_mode)) break;
        // The limit is checked only when one more link would be read, so a chain of kMaxLinks
        // links is followed in full.
        if (links == kMaxLinks) {
            target.error = ELOOP;
            return target;
        }
        std::error_code failure;
        const std::filesystem::path next = std::filesystem::read_symlink(target.file, failure);
        if (failure) {
            target.error = failure.value();
            return target;
        }
        target.file = next.is_absolute() ? next : folderOf(target.file) / next;
    }
    target.exists = true;
    // The mask keeps the setuid, setgid and sticky bits together with the permissions.
    target.mode = status.st_mode & 07777;
    target.owner = status.st_uid;
    target.group = status.st_gid;
    if (S_ISDIR(status.st_mode))
        target.error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        target.error = ENODEV;
    else if ((status.st_mode & 0222) == 0)
        target.error = EACCES;
    else if (!userMayWrite(target.file, W_OK))
        target.error = errno;
    else
        target.error = folderError(folderOf(target.file));
    return target;
}

bool writeAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A partial write removes only what was written; the rest goes in the next pass.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    return replaceFileAtomically(path, [contents](int fd) { return writeAllBytes(fd, contents); });
}

bool replaceFileAtomically(const std::filesystem::path& path,
                           const std::function<bool(int fd)>& write) {
    const SaveTarget target = checkSaveTarget(path);
    if (target.error != 0) {
        errno = target.error;
        return false;
    }
    // Being in the same folder keeps the rename on one file system. The string is mutable because
    // mkostemp fills in the X characters in place.
    std::string temporary =
        (folderOf(target.file) / ("." + target.file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The owner stays where the program may keep it (root replacing a user's file).
    if (target.exists) static_cast<void>(::fchown(fd, target.owner, target.group));
    // fchmod applies the target's mode, or 0644 for a new file, in place of the temporary file's
    // own. fsync comes before the rename, so the name never points to data that is not yet on
    // disk.
    const bool written = write(fd) && ::fchmod(fd, target.mode) == 0 && ::fsync(fd) == 0;
    int cause = written ? 0 : errno;
    // The first errno is kept, so a later close, rename or unlink cannot overwrite it.
    if (::close(fd) != 0 && cause == 0) cause = errno;
    if (cause == 0 && std::rename(temporary.c_str(), target.file.c_str()) == 0) return true;
    if (cause == 0) cause = errno;
    ::unlink(temporary.c_str());
    errno = cause;
    return false;
}

// Unlisted values fall back to a message that carries the raw number.
std::string fileErrorReason(int errnum) {
    switch (errnum) {
        case ENOSPC:
        case EDQUOT:
            return "brak miejsca na dysku";
        case EFBIG:
            return "plik jest za duży";
        case ENOENT:
            return "folder nie istnieje";
        case ENOTDIR:
            return "w ścieżce jest plik zamiast folderu";
        case EACCES:
        case EPERM:
            return "brak uprawnień";
        case EROFS:
            return "nośnik tylko do odczytu";
        case EISDIR:
            return "pod tą nazwą jest folder";
        case ENODEV:
            return "pod tą nazwą jest urządzenie, potok lub gniazdo";
        case EINVAL:
            return "nie podano nazwy pliku";
        case ELOOP:
            return "dowiązania symboliczne tworzą pętlę";
        case EIO:
            return "błąd zapisu na nośniku";
        default:
            return "błąd systemu nr " + std::to_string(errnum);
    }
}

std::string fileWriteMessage(const std::filesystem::path& path, std::string_view reason) {
    return "Nie udało się zapisać pliku:\n" + path.string() + "\n(" + std::string(reason) + ")";
}

}  // namespace hd
