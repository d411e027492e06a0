// harmodyne-data: the data compiler. Turns the plain UTF-8 sources of the data
// files into the files the program reads, and shows a data file as source.
//
//   harmodyne-data compile SOURCE OUTPUT   the kind follows OUTPUT's extension
//   harmodyne-data decode FILE             prints FILE in source form

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/datatool/data_file_kinds.h"

namespace {

using hd::datatool::DataFileKind;

int usage() {
    std::cerr << "usage: harmodyne-data compile SOURCE OUTPUT\n"
                 "       harmodyne-data decode FILE\n"
                 "kinds by extension: .dat .ety .adp .sel .lc\n";
    return 2;
}

std::optional<DataFileKind> kindOrComplain(const std::filesystem::path& file) {
    const auto kind = hd::datatool::kindOfFile(file);
    if (!kind) std::cerr << file.string() << ": unknown kind of data file\n";
    return kind;
}

int compile(const std::filesystem::path& sourcePath, const std::filesystem::path& outputPath) {
    const auto kind = kindOrComplain(outputPath);
    if (!kind) return 1;
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::cerr << sourcePath.string() << ": cannot read\n";
        return 1;
    }
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const hd::datatool::ParsedSource source = hd::datatool::parseSource(content);
    const hd::datatool::CompileResult result =
        source.error.empty() ? hd::datatool::compileEntries(*kind, source.entries)
                             : hd::datatool::CompileResult{{}, source.error};
    if (!result.error.empty()) {
        std::cerr << sourcePath.string() << ": " << result.error << "\n";
        return 1;
    }
    std::error_code ignored;
    if (outputPath.has_parent_path())
        std::filesystem::create_directories(outputPath.parent_path(), ignored);
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out << result.bytes;
    if (!out.flush()) {
        std::cerr << outputPath.string() << ": cannot write\n";
        return 1;
    }
    return 0;
}

int decode(const std::filesystem::path& file) {
    const auto kind = kindOrComplain(file);
    if (!kind) return 1;
    if (!std::ifstream(file)) {
        std::cerr << file.string() << ": cannot read\n";
        return 1;
    }
    std::cout << hd::datatool::decodeFile(*kind, file);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "compile" && argc == 4) return compile(argv[2], argv[3]);
    if (command == "decode" && argc == 3) return decode(argv[2]);
    return usage();
}
