/*
 * ProgramDir owns a fresh temporary directory for one test and deletes the whole tree in its
 * destructor. Copying is deleted, so only one object ever removes it. compile parses a source,
 * compiles it for the kind given by the file name's extension, and passes the bytes to write,
 * which creates any missing parent folders.
 */
#pragma once
// A throw-away program directory for the data tests, filled with data files
// that the data compiler makes from their source form.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "tools/datatool/data_file_kinds.h"
#include "tools/datatool/text_source.h"

namespace hd::test {

// The whole file is read in binary, and a file that cannot be opened gives an empty string.
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProgramDir {
public:
    ProgramDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hd-data-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and creates the directory. If it fails,
        // path_ stays empty.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ProgramDir() {
        // Errors are swallowed so that removal never throws from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ProgramDir(const ProgramDir&) = delete;
    ProgramDir& operator=(const ProgramDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Compiles `source` into the file `name` (its extension gives the kind).
    std::filesystem::path compile(std::string_view name, std::string_view source) const {
        const std::filesystem::path file = path_ / name;
        const auto kind = datatool::kindOfFile(file);
        // These checks record a failure but do not stop the test.
        EXPECT_TRUE(kind) << name;
        const datatool::ParsedSource parsed = datatool::parseSource(source);
        EXPECT_EQ(parsed.error, "");
        const datatool::CompileResult result = datatool::compileEntries(*kind, parsed.entries);
        EXPECT_EQ(result.error, "");
        return write(name, result.bytes);
    }

    std::filesystem::path write(std::string_view name, std::string_view bytes) const {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when its path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace hd::test
