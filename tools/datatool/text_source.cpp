/*
 * Reads and writes the tab-separated source form shared by the coded data kinds. parseSource turns
 * each non-comment line into a key and an unescaped text with its line number, and stops at the
 * first malformed line. sourceLine is its inverse: it escapes line breaks and backslashes so that
 * a decoded file parses back to the same entries.
 */
#include "tools/datatool/text_source.h"

#include <optional>

namespace hd::datatool {

namespace {

std::optional<std::string> unescape(std::string_view text, std::string& error) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        // A backslash at the very end reads as '\0', which falls through to the error below.
        const char escaped = i + 1 < text.size() ? text[++i] : '\0';
        switch (escaped) {
            case 'n':
                result += '\n';
                break;
            case 'r':
                result += '\r';
                break;
            case '\\':
                result += '\\';
                break;
            default:
                error = "unknown escape after a backslash (use \\n, \\r or \\\\)";
                return std::nullopt;
        }
    }
    return result;
}

// Empty lines, "#" lines and lines of only blanks or tabs are skipped, so blank lines may separate
// entries.
bool isComment(std::string_view line) {
    return line.empty() || line.front() == '#' ||
           line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

ParsedSource parseSource(std::string_view content) {
    ParsedSource parsed;
    size_t lineNumber = 0;
    while (!content.empty()) {
        ++lineNumber;
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (isComment(line)) continue;

        const auto fail = [&](std::string_view message) {
            parsed.error = "line " + std::to_string(lineNumber) + ": " + std::string(message);
            return parsed;
        };
        // Only the first tab splits the line: "12,1\tRPM\tx" gives key "12,1" and text "RPM\tx".
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return fail("no tab between key and text");
        if (tab == 0) return fail("empty key");
        std::string error;
        std::optional<std::string> text = unescape(line.substr(tab + 1), error);
        if (!text) return fail(error);
        parsed.entries.push_back({std::string(line.substr(0, tab)), std::move(*text), lineNumber});
    }
    return parsed;
}

std::string sourceLine(std::string_view key, std::string_view text) {
    std::string line(key);
    line += '\t';
    // Only line feed, carriage return and backslash are escaped, matching the three escapes
    // unescape accepts. A text a\b becomes a\\b.
    for (char c : text) {
        switch (c) {
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\\':
                line += "\\\\";
                break;
            default:
                line += c;
        }
    }
    return line;
}

}  // namespace hd::datatool
