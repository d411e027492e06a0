#pragma once
// Writing a whole file so that a crash leaves either the old file or the new
// one, never a part.

#include <filesystem>
#include <functional>
#include <string_view>

namespace hd {

// Writes `contents` to a temporary file in the target's folder, flushes it to
// the disk and renames it over `path`. An existing file keeps its permissions.
// False (and `path` untouched) when any step fails.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// The same with the contents written by `write` to the temporary file's
// descriptor, for contents too large to hold at once; `write` returns false
// when it failed. errno tells why any step failed.
bool replaceFileAtomically(const std::filesystem::path& path,
                           const std::function<bool(int fd)>& write);

// Writes all of `bytes` to `fd`, going on after interrupted and partial
// writes. False (errno set) when a write fails.
bool writeAllBytes(int fd, std::string_view bytes);

}  // namespace hd
