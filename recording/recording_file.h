#pragma once
// A file written piece by piece as a recording goes, which notices a failed
// write at once (a full disk, the file or its folder removed) and then keeps
// only the whole pieces written before. Messages are in Polish, for the user.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "config/atomic_file.h"

namespace hd {

class RecordingFile {
public:
    // Creates the file, or empties an existing one. Null with `error` set when
    // that fails.
    static std::unique_ptr<RecordingFile> create(const std::filesystem::path& path,
                                                 std::string& error);
    // A new file of a name of its own beside `target` (".NAME.XXXXXX"; beside
    // the file a symbolic link leads to), to be moved to `target` once
    // complete; messages name `target`. Fails at once, before anything is
    // recorded, when `target` may not be replaced (see checkSaveTarget).
    static std::unique_ptr<RecordingFile> createBeside(const std::filesystem::path& target,
                                                       std::string& error);
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Appends one piece. When it cannot be written whole the file is cut back
    // to the pieces before it and every later append fails; error() says why.
    bool append(std::string_view piece);
    // The bytes of the whole pieces; cutTo(size()) taken earlier takes back
    // the pieces appended since.
    off_t size() const { return size_; }
    void cutTo(off_t size);
    // Flushes the file to the disk and closes it. False when that fails (then
    // and on later calls); a file cut back after a failed append closes
    // cleanly with the pieces it kept.
    bool close();
    // Closes the file without flushing it and removes it.
    void remove();
    bool failed() const { return !error_.empty(); }

    const std::filesystem::path& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    RecordingFile(std::filesystem::path path, std::filesystem::path shownPath, int fd)
        : path_(std::move(path)), shownPath_(std::move(shownPath)), fd_(fd) {}
    void fail(std::string_view reason);

    std::filesystem::path path_;
    std::filesystem::path shownPath_;  // the name messages give
    int fd_;
    off_t size_ = 0;
    bool closedCleanly_ = false;
    std::string error_;
};

// Moves the file at `source` to `target`, replacing a file there only once the
// new one is complete: by renaming it, or across file systems by copying it
// to a temporary file beside `target` first. Only where checkSaveTarget
// allows; a replaced file keeps its permissions. False with `error` set when
// that fails; `source` then stays.
bool moveFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::string& error);

}  // namespace hd
