#pragma once
// Long-coding description files (".lc"): what the bits of each byte of a long
// coding mean, for the coding assistant. Plain text, one entry a line, fields
// separated by commas (a line with fewer commas repeats its last field):
//
//   LC,byte,bit,description          a bit to tick (bit: one digit 0 to 7)
//   LC,byte,name,value,description   one item of a bit field (value in hex)
//
// Consecutive items of a byte with the same name form one drop-down. Lines of
// any other form, and lines whose byte or value cannot be read, are left out:
// the rows that could be read stay.

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hd {

inline constexpr std::string_view kLongCodingSuffix = "byte.lc";

struct LongCodingItem {
    uint32_t value = 0;  // as the file gives it
    std::string text;    // the value as written, a blank and the description
};

struct LongCodingRow {
    enum class Kind { Bit, Field };
    Kind kind = Kind::Bit;
    std::string name;  // the bit's digit, or the bit field's name
    // A bit row: its bit and description (a blank when the file gives none).
    uint8_t bit = 0;
    std::string description;
    // A bit field: its items in file order, never none.
    std::vector<LongCodingItem> items;
};

class LongCodingDescription {
public:
    // The description in a file; one that cannot be opened, or is larger than
    // any description file (then tooLarge), describes nothing.
    static LongCodingDescription read(const std::filesystem::path& file);
    static LongCodingDescription parse(std::string_view text);

    // False when not one line could be read.
    bool describesAnything() const { return !bytes_.empty(); }
    // Read from a file over the size limit, of which nothing is taken.
    bool tooLarge() const { return tooLarge_; }
    // The rows of one byte in file order; none when the file does not name it.
    std::span<const LongCodingRow> rowsOf(size_t byteIndex) const;

private:
    void addLine(std::string_view line);

    std::map<size_t, std::vector<LongCodingRow>> bytes_;
    bool tooLarge_ = false;
};

}  // namespace hd
