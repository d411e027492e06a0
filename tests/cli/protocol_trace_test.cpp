// harmodyne-cli --trace: the trace of a KW1281 identification of the demo
// engine unit, read back byte by byte: the 5-baud address under DTR, the sync
// and key bytes, the complements and the identification blocks, with the times
// the protocol gives them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/temp_folder.h"

namespace hd {
namespace {

using test::runCli;
using test::TempFolder;

// One line of a trace: its time and what it says.
struct TraceLine {
    int64_t us = 0;
    char kind = 0;  // '>' to the interface, '<' from it, 'D' DTR, 'P' purge, '#' note
    std::vector<uint8_t> bytes;
    bool dtrActive = false;
};

std::vector<TraceLine> parseTrace(const std::string& text) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        long long seconds = 0, micros = 0;
        int used = 0;
        if (std::sscanf(row.c_str(), "%lld.%6lld %n", &seconds, &micros, &used) != 2) {
            ADD_FAILURE() << "no time stamp: " << row;
            continue;
        }
        TraceLine line;
        line.us = seconds * 1'000'000 + micros;
        const std::string rest = row.substr(static_cast<size_t>(used));
        if (rest.starts_with("> ") || rest.starts_with("< ")) {
            line.kind = rest[0];
            std::istringstream hex(rest.substr(2));
            unsigned byte = 0;
            while (hex >> std::hex >> byte)
                line.bytes.push_back(static_cast<uint8_t>(byte));
        } else if (rest.starts_with("DTR ")) {
            line.kind = 'D';
            line.dtrActive = rest == "DTR active";
        } else {
            line.kind = rest == "PURGE" ? 'P' : '#';
        }
        lines.push_back(line);
    }
    return lines;
}

// One byte on the K-line after the key bytes, the tester's without its echo.
struct LineByte {
    bool fromUnit;
    uint8_t value;
    int64_t us;
};

// The K-line bytes from `first` on; a byte of the tester must come back as its
// echo before anything else.
std::vector<LineByte> kLineBytes(const std::vector<TraceLine>& lines, size_t first) {
    std::vector<LineByte> bytes;
    int awaitedEcho = -1;  // the tester's byte not yet echoed
    for (size_t i = first; i < lines.size(); ++i) {
        for (uint8_t b : lines[i].bytes) {
            if (lines[i].kind == '>') {
                EXPECT_EQ(awaitedEcho, -1) << "a byte before the echo of the last, at " << i;
                bytes.push_back({false, b, lines[i].us});
                awaitedEcho = b;
            } else if (awaitedEcho >= 0) {
                EXPECT_EQ(b, awaitedEcho) << "echo at line " << i;
                awaitedEcho = -1;
            } else {
                bytes.push_back({true, b, lines[i].us});
            }
        }
    }
    return bytes;
}

struct Block {
    bool fromUnit;
    uint8_t title;
    std::vector<uint8_t> data;
};

// KW1281 blocks: the length, counter, title and data bytes each answered by
// the other side's complement within the protocol's time, then the end byte.
std::vector<Block> kw1281Blocks(const std::vector<LineByte>& bytes) {
    std::vector<Block> blocks;
    size_t i = 0;
    // A byte of `sender`, with the complement of the other side when `answered`.
    const auto take = [&](bool sender, bool answered) -> std::optional<uint8_t> {
        if (i >= bytes.size() || bytes[i].fromUnit != sender) return std::nullopt;
        const LineByte& byte = bytes[i++];
        if (!answered) return byte.value;
        if (i >= bytes.size() || bytes[i].fromUnit == sender ||
            bytes[i].value != static_cast<uint8_t>(~byte.value)) {
            ADD_FAILURE() << "no complement of byte " << i - 1;
            return std::nullopt;
        }
        const int64_t delay = bytes[i++].us - byte.us;
        EXPECT_GE(delay, 1000) << "complement of byte " << i - 2;
        EXPECT_LE(delay, 50'000) << "complement of byte " << i - 2;
        return byte.value;
    };
    while (i < bytes.size()) {
        const bool sender = bytes[i].fromUnit;
        const auto length = take(sender, true);
        if (!length || *length < 3) break;
        Block block{sender, 0, {}};
        for (int k = 1; k < *length; ++k) {
            const auto byte = take(sender, true);
            if (!byte) return blocks;
            if (k == 2) block.title = *byte;
            if (k > 2) block.data.push_back(*byte);
        }
        const auto end = take(sender, false);
        EXPECT_EQ(end, 0x03) << "end of block " << blocks.size();
        if (end != 0x03) break;
        blocks.push_back(block);
    }
    return blocks;
}

// Where `wanted` follows `from` in `lines` of `kind`, with `wanted`'s bytes
// possibly spread over several lines; lines.size() when not found.
size_t findBytes(const std::vector<TraceLine>& lines, char kind, std::vector<uint8_t> wanted,
                 size_t from = 0) {
    for (size_t start = from; start < lines.size(); ++start) {
        std::vector<uint8_t> seen;
        for (size_t i = start; i < lines.size() && seen.size() < wanted.size(); ++i) {
            if (lines[i].kind != kind) break;
            seen.insert(seen.end(), lines[i].bytes.begin(), lines[i].bytes.end());
            if (seen.size() >= wanted.size() &&
                std::equal(wanted.begin(), wanted.end(), seen.begin()))
                return i;
        }
    }
    return lines.size();
}

TEST(CliTrace, AKw1281IdentificationShowsEveryStepWithItsTiming) {
    TempFolder folder;
    const auto file = folder / "identify.trace";
    const test::CliRun run = runCli({"--port", "demo", "--simulated-time", "--method", "kwp",
                                     "--trace", file.string(), "--json", "identify", "01"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string text = folder.read("identify.trace");
    const std::vector<TraceLine> lines = parseTrace(text);
    ASSERT_FALSE(lines.empty());
    // The port opens with DTR active, as the simulator's own trace starts.
    EXPECT_EQ(lines[0].kind, 'D');
    EXPECT_TRUE(lines[0].dtrActive);
    for (size_t i = 1; i < lines.size(); ++i)
        ASSERT_GE(lines[i].us, lines[i - 1].us) << "line " << i << " goes back in time\n" << text;

    // The 5-baud address 01 goes out as a command packet while DTR is inactive;
    // the packet is preceded by a purge.
    const size_t address = findBytes(lines, '>', {0x03, 0x04, 0x01, 0x08});
    ASSERT_LT(address, lines.size()) << text;
    size_t strobe = address;
    while (strobe > 0 && lines[strobe].kind != 'D')
        --strobe;
    EXPECT_FALSE(lines[strobe].dtrActive) << "the address went out with DTR active";
    EXPECT_EQ(lines[strobe + 1].kind, 'P');
    ASSERT_EQ(lines[address + 1].kind, 'D');
    EXPECT_TRUE(lines[address + 1].dtrActive);

    // Ten bits at 5 baud, then the unit's sync and key bytes.
    const size_t keyBytes = findBytes(lines, '<', {0x55, 0x01, 0x8A}, address);
    ASSERT_LT(keyBytes, lines.size()) << text;
    const int64_t sinceAddress = lines[keyBytes].us - lines[address].us;
    EXPECT_GE(sinceAddress, 2'000'000);
    EXPECT_LE(sinceAddress, 2'500'000);

    // The complement of the second key byte, 25 to 50 ms after it.
    const size_t complement = findBytes(lines, '>', {0x75}, keyBytes);
    ASSERT_EQ(complement, keyBytes + 1) << text;
    const int64_t keyByteDelay = lines[complement].us - lines[keyBytes].us;
    EXPECT_GE(keyByteDelay, 25'000);
    EXPECT_LE(keyByteDelay, 50'000);

    // The unit's identification: text blocks, each answered by an acknowledgement
    // of the tester; the part number is in the first.
    const std::vector<Block> blocks = kw1281Blocks(kLineBytes(lines, complement + 2));
    ASSERT_GE(blocks.size(), 8u) << text;
    ASSERT_TRUE(blocks[0].fromUnit);
    EXPECT_EQ(blocks[0].title, 0xF6);
    EXPECT_EQ(std::string(blocks[0].data.begin(), blocks[0].data.end()).substr(0, 11),
              "4B0906018BA");
    for (size_t b = 1; b < 6; b += 2) {
        EXPECT_FALSE(blocks[b].fromUnit) << b;
        EXPECT_EQ(blocks[b].title, 0x09) << b;
    }
    // The session ends with the tester's end-communication block.
    EXPECT_FALSE(blocks.back().fromUnit);
    EXPECT_EQ(blocks.back().title, 0x06);
}

// A trace that cannot be created, and one whose writes fail (/dev/full opens
// and takes nothing): the command's own success does not hide it.
TEST(CliTrace, ATraceThatCannotBeWrittenEndsWithStatus73AndTheReason) {
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {{"/nonexistent/folder/x.trace", "folder nie istnieje"},
                 {"/dev/full", "brak miejsca na dysku"}};
    for (const auto& c : cases) {
        const test::CliRun run =
            runCli({"--port", "demo", "--simulated-time", "--trace", c.path, "identify", "01"},
                   test::ChildProcess::Capture::OutputAndErrors);
        EXPECT_EQ(run.status, 73) << run.output;
        const std::string message =
            std::string("Nie można zapisać śladu transmisji: ") + c.path + " (" + c.reason + ")";
        const size_t told = run.output.find(message);
        EXPECT_NE(told, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(message, told + 1), std::string::npos) << "told twice";
    }
}

}  // namespace
}  // namespace hd
