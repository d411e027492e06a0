#pragma once
// The configuration file: "[Section]" lines and "key=value" lines in UTF-8,
// Polish section and key names written as they are. Names are compared without
// regard to ASCII case, keys and values are trimmed of blanks; the first
// occurrence of a key wins. Every line that is not changed (comments, blank
// lines, damaged lines, unknown sections and keys) is written back byte for
// byte, so a rewrite loses nothing of a file that it could read, whatever the
// file holds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hd {

class ConfigFile {
public:
    // An empty configuration when the file is missing or cannot be read.
    // Cannot be read: no permission, not a regular file (a folder, a pipe, a
    // device), larger than any configuration file, or a read error.
    static ConfigFile load(const std::filesystem::path& path);
    static ConfigFile parse(std::string_view text);

    // Loaded from a file that exists but could not be read.
    bool readFailed() const { return !unreadFile_.empty(); }
    // Why, in words for the user (UTF-8, Polish) to be told once at start:
    // the file, the reason and that the defaults are used. Empty when the
    // file was read or is missing.
    std::string readFailure() const;

    std::string text() const;
    // Writes a temporary file beside `path` and renames it over `path`, so a
    // crash leaves either the old file or the new one; only where
    // writeFileAtomically may (a read-only file stays). False when that fails,
    // and without writing anything when this configuration was loaded from a
    // file that could not be read: the file would lose every key not set here.
    bool save(const std::filesystem::path& path) const;
    // Why save(path) failed, in words for the user (UTF-8, Polish): the file
    // could not be read and was left as it is, or `path` could not be written
    // (and why, after a failed save()).
    std::string saveFailure(const std::filesystem::path& path) const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key,
                      std::string_view fallback) const;
    // The value as a decimal number; `fallback` when it is missing or not one.
    int intValue(std::string_view section, std::string_view key, int fallback) const;

    // Changes the key's line in place, or adds the key at the end of its section,
    // or adds the section at the end of the file. Line breaks in the value become
    // blanks, so a value can never split into lines of its own.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

private:
    // A section line, a key line, or a run of other lines of one kind: blank
    // ones, or comments and damaged ones, joined by their line feeds. Name and
    // value are parts of the raw text, kept as places in it, so that a file of
    // short lines takes a small multiple of its size.
    struct Line {
        enum class Kind : uint8_t { Other, Section, Entry };
        std::string raw;  // as read, without its final line feed
        Kind kind = Kind::Other;
        uint32_t nameAt = 0, nameSize = 0;  // the section name or the key
        uint32_t valueAt = 0, valueSize = 0;
        std::string_view name() const { return std::string_view(raw).substr(nameAt, nameSize); }
        std::string_view value() const { return std::string_view(raw).substr(valueAt, valueSize); }
    };

    static Line parseLine(std::string raw);
    // Index of the key's line, if any.
    std::optional<size_t> find(std::string_view section, std::string_view key) const;
    // One past the last line that is not blank in the section's first
    // occurrence, if there is one.
    std::optional<size_t> sectionEnd(std::string_view section) const;
    std::string newLine(std::string text) const;

    std::vector<Line> lines_;
    std::filesystem::path unreadFile_;
    std::string unreadReason_;
    bool finalLineFeed_ = true;
    bool carriageReturns_ = false;  // the file ends its lines with CR LF
    mutable int saveError_ = 0;     // errno of the last failed save()
};

}  // namespace hd
