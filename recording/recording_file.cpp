/*
 * Keeps a file open for appending and tracks the length of the whole pieces written. On a failed
 * write, or when the file is found unlinked, it records a Polish message and truncates the file
 * back to that length. create opens a named file, and createBeside makes a uniquely named file
 * next to a save target. moveFileReplacing renames a finished file onto its target, or copies it
 * through replaceFileAtomically when the rename crosses file systems.
 */
#include "recording/recording_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "config/atomic_file.h"

namespace hd {
namespace {

constexpr mode_t kFileMode = 0644;

std::string fileCreateMessage(const std::filesystem::path& path, int errnum) {
    return "Nie udało się utworzyć pliku:\n" + path.string() + "\n(" + fileErrorReason(errnum) +
           ")";
}

// Copies what is left to read of `from` to `to`.
bool copyAll(int from, int to) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried; end of file returns true and a read error
        // returns false.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        if (!writeAllBytes(to, std::string_view(buffer.data(), static_cast<size_t>(got))))
            return false;
    }
}

bool copyReplacing(const std::filesystem::path& source, const std::filesystem::path& target) {
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    const bool copied = replaceFileAtomically(target, [from](int to) { return copyAll(from, to); });
    // errno is saved around close, so the caller's message reports why the copy failed and not the
    // result of the close.
    const int cause = errno;
    ::close(from);
    errno = cause;
    return copied;
}

}  // namespace

std::unique_ptr<RecordingFile> RecordingFile::create(const std::filesystem::path& path,
                                                     std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        error = fileCreateMessage(path, errno);
        return nullptr;
    }
    return std::unique_ptr<RecordingFile>(new RecordingFile(path, path, fd));
}

std::unique_ptr<RecordingFile> RecordingFile::createBeside(const std::filesystem::path& target,
                                                           std::string& error) {
    const SaveTarget checked = checkSaveTarget(target);
    if (checked.error != 0) {
        error = checked.exists ? fileWriteMessage(target, fileErrorReason(checked.error))
                               : fileCreateMessage(target, checked.error);
        return nullptr;
    }
    const std::filesystem::path& file = checked.file;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::string name = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    // mkostemp creates the file readable only by its owner, so fchmod gives it kFileMode.
    if (fd < 0 || ::fchmod(fd, kFileMode) != 0) {
        error = fileCreateMessage(target, errno);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
        }
        return nullptr;
    }
    return std::unique_ptr<RecordingFile>(new RecordingFile(name, target, fd));
}

RecordingFile::~RecordingFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool RecordingFile::append(std::string_view piece) {
    if (failed() || fd_ < 0) return false;
    if (!writeAllBytes(fd_, piece)) {
        fail(fileErrorReason(errno));
        return false;
    }
    // A file removed while open takes writes without complaint, for nobody.
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && status.st_nlink == 0) {
        fail("plik został usunięty");
        return false;
    }
    // size_ grows only after the whole piece is written and the link check passes, so it counts
    // whole pieces only.
    size_ += static_cast<off_t>(piece.size());
    return true;
}

void RecordingFile::cutTo(off_t size) {
    // This only shrinks the file; a size at or beyond the current one changes nothing.
    if (fd_ < 0 || size >= size_) return;
    size_ = size;
    if (::ftruncate(fd_, size_) == 0) ::lseek(fd_, size_, SEEK_SET);
}

void RecordingFile::fail(std::string_view reason) {
    error_ = fileWriteMessage(shownPath_, reason);
    // A piece cut off midway would leave a broken line at the end.
    if (fd_ >= 0 && ::ftruncate(fd_, size_) == 0) ::lseek(fd_, size_, SEEK_SET);
}

bool RecordingFile::close() {
    // A second close returns the result of the first.
    if (fd_ < 0) return closedCleanly_;
    // An fsync error is reported ahead of a close error, and a message from an earlier failed
    // append is kept over either.
    int cause = ::fsync(fd_) == 0 ? 0 : errno;
    if (::close(fd_) != 0 && cause == 0) cause = errno;
    fd_ = -1;
    closedCleanly_ = cause == 0;
    if (!closedCleanly_ && !failed()) error_ = fileWriteMessage(shownPath_, fileErrorReason(cause));
    return closedCleanly_;
}

void RecordingFile::remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
}

bool moveFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::string& error) {
    const SaveTarget checked = checkSaveTarget(target);
    if (checked.error != 0) {
        error = fileWriteMessage(target, fileErrorReason(checked.error));
        return false;
    }
    if (checked.exists) {
        // The results are ignored, so the source keeps its own owner or mode when copying those of
        // the replaced file fails.
        static_cast<void>(::chown(source.c_str(), checked.owner, checked.group));
        static_cast<void>(::chmod(source.c_str(), checked.mode));
    }
    if (std::rename(source.c_str(), checked.file.c_str()) == 0) return true;
    // Only a rename across file systems falls back to copying, and the source is removed after a
    // complete copy.
    if (errno == EXDEV && copyReplacing(source, target)) {
        ::unlink(source.c_str());
        return true;
    }
    error = fileWriteMessage(target, fileErrorReason(errno));
    return false;
}

}  // namespace hd
