#pragma once
// Writing a whole file so that a crash leaves either the old file or the new
// one, never a part.

#include <filesystem>
#include <string_view>

namespace hd {

// Writes `contents` to a temporary file in the target's folder, flushes it to
// the disk and renames it over `path`. An existing file keeps its permissions.
// False (and `path` untouched) when any step fails.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace hd
