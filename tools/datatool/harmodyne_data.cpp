// harmodyne-data: the data compiler. Turns the plain UTF-8 sources of the data
// files into the files the program reads, and shows a data file as source.
//
//   harmodyne-data compile SOURCE OUTPUT   the kind follows OUTPUT's extension
//   harmodyne-data decode FILE             prints FILE in source form
//   harmodyne-data help-index OUTPUT SOURCE...
//                                          the help database of the help content
//                                          sources (NAME.sys.txt)

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/atomic_file.h"
#include "tools/datatool/data_file_kinds.h"
#include "tools/datatool/help_source.h"

namespace {

using hd::datatool::DataFileKind;

// Prints the command forms and the known extensions to stderr. Exit status 2 sets a wrong call
// apart from the status 1 of a command that failed.
int usage() {
    std::cerr << "usage: harmodyne-data compile SOURCE OUTPUT\n"
                 "       harmodyne-data decode FILE\n"
                 "       harmodyne-data help-index OUTPUT SOURCE...\n"
                 "kinds by extension: .dat .ety .adp .sel .lc .sys\n";
    return 2;
}

// The kind comes from the extension alone: compile judges it by OUTPUT and decode by FILE. The
// complaint is printed here, so callers only need to return 1.
std::optional<DataFileKind> kindOrComplain(const std::filesystem::path& file) {
    const auto kind = hd::datatool::kindOfFile(file);
    if (!kind) std::cerr << file.string() << ": unknown kind of data file\n";
    return kind;
}

std::optional<std::string> readSource(const std::filesystem::path& sourcePath) {
    // Binary mode keeps CR bytes as they are; parseSource and parseHelpSource strip a trailing CR
    // themselves.
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::cerr << sourcePath.string() << ": cannot read\n";
        return std::nullopt;
    }
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

hd::datatool::CompileResult compileSource(DataFileKind kind, const std::string& content,
                                          const std::filesystem::path& outputPath) {
    // Help content has its own source format. It is compiled under the output's file name, e.g.
    // "VW.sys", which compileHelpContent compares with each index row's make.
    if (kind == DataFileKind::HelpContent)
        return hd::datatool::compileHelpContent(hd::datatool::parseHelpSource(content),
                                                outputPath.filename().string());
    const hd::datatool::ParsedSource source = hd::datatool::parseSource(content);
    // A parse error is wrapped as a CompileResult, so compile reports parse and compile errors the
    // same way.
    return source.error.empty() ? hd::datatool::compileEntries(kind, source.entries)
                                : hd::datatool::CompileResult{{}, source.error};
}

int compile(const std::filesystem::path& sourcePath, const std::filesystem::path& outputPath) {
    const auto kind = kindOrComplain(outputPath);
    if (!kind) return 1;
    const std::optional<std::string> content = readSource(sourcePath);
    if (!content) return 1;
    const hd::datatool::CompileResult result = compileSource(*kind, *content, outputPath);
    if (!result.error.empty()) {
        std::cerr << sourcePath.string() << ": " << result.error << "\n";
        return 1;
    }
    // Directory-creation errors are discarded; only the write below decides whether compile
    // succeeds.
    std::error_code ignored;
    if (outputPath.has_parent_path())
        std::filesystem::create_directories(outputPath.parent_path(), ignored);
    if (!hd::writeFileAtomically(outputPath, result.bytes)) {
        // errno is read straight after the failing write, before any other call can change it.
        std::cerr << outputPath.string() << ": cannot write (" << std::strerror(errno) << ")\n";
        return 1;
    }
    return 0;
}

// Each source is checked as its content file would be, so that the index
// names no entry the content files lack.
int helpIndex(const std::filesystem::path& outputPath, std::span<char*> sourcePaths) {
    std::vector<hd::datatool::HelpIndexRow> rows;
    // Each argv entry converts to a path. The first unreadable or invalid source ends the run with
    // no index written.
    for (const std::filesystem::path sourcePath : sourcePaths) {
        const std::optional<std::string> content = readSource(sourcePath);
        if (!content) return 1;
        const hd::datatool::HelpSource source = hd::datatool::parseHelpSource(*content);
        // The stem of "VW.sys.txt" is "VW.sys", the content file name each row's make must map to.
        // The compiled bytes themselves are thrown away.
        const std::string error =
            hd::datatool::compileHelpContent(source, sourcePath.stem().string()).error;
        if (!error.empty()) {
            std::cerr << sourcePath.string() << ": " << error << "\n";
            return 1;
        }
        // Rows from all sources are collected in argument order and written in one go, only after
        // every source has passed.
        for (const auto& declared : source.rows)
            rows.push_back(declared.row);
    }
    if (const std::string error = hd::datatool::writeHelpIndex(outputPath, rows); !error.empty()) {
        std::cerr << outputPath.string() << ": " << error << "\n";
        return 1;
    }
    return 0;
}

int decode(const std::filesystem::path& file) {
    const auto kind = kindOrComplain(file);
    if (!kind) return 1;
    // Checked here because decodeFile gives an empty string for an unreadable file, which would
    // otherwise print like an empty file.
    if (!std::ifstream(file)) {
        std::cerr << file.string() << ": cannot read\n";
        return 1;
    }
    std::cout << hd::datatool::decodeFile(*kind, file);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Any other argument count falls through to usage, e.g. "compile SOURCE" with no OUTPUT.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "compile" && argc == 4) return compile(argv[2], argv[3]);
    if (command == "decode" && argc == 3) return decode(argv[2]);
    if (command == "help-index" && argc >= 4)
        return helpIndex(argv[2], std::span(argv + 3, static_cast<size_t>(argc - 3)));
    return usage();
}
