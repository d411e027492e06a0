#include "config/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace hd {
namespace {

using test::TempFolder;

const std::string kPolishFile =
    "; written by hand\n"
    "[Konfiguracja]\n"
    "Width=1024\n"
    "Height = 768 \n"
    "\n"
    "[Połączenie]\n"
    "Sposób=Tylko CAN\n"
    "Port=demo\n"
    "\n"
    "[Nagłówek]\n"
    "L1=Zakład Mechaniki Pojazdowej Łódź\n"
    "L2=\n"
    "[Własne]\n"
    "Zażółć=gęślą jaźń\n";

TEST(ConfigFileTest, WritesBackEveryByteItRead) {
    const std::string texts[] = {
        kPolishFile,
        "[Konfiguracja]\r\nWidth=800\r\n\r\n[Połączenie]\r\nSposób=CAN i KWP\r\n",
        "\xEF\xBB\xBF[Konfiguracja]\nWidth=800",  // byte order mark, no final line feed
        "orphan=before any section\n[A]\nkey=1\nkey=2\n\n\n",
        "",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(ConfigFile::parse(text).text(), text);
}

TEST(ConfigFileTest, ReadsPolishNamesAndTrimsValues) {
    const ConfigFile config = ConfigFile::parse(kPolishFile);
    EXPECT_EQ(config.value("Połączenie", "Sposób"), "Tylko CAN");
    EXPECT_EQ(config.value("Nagłówek", "L1"), "Zakład Mechaniki Pojazdowej Łódź");
    EXPECT_EQ(config.value("Nagłówek", "L2"), "");
    EXPECT_EQ(config.intValue("Konfiguracja", "Height", 0), 768);
    EXPECT_EQ(config.intValue("KONFIGURACJA", "width", 0), 1024) << "ASCII case is ignored";
    EXPECT_EQ(config.value("Nagłówek", "L3"), std::nullopt);
    EXPECT_EQ(config.value("Konfiguracja", "Sposób"), std::nullopt) << "keys belong to a section";
    EXPECT_EQ(config.value("Brak", "L3", "domyślnie"), "domyślnie");
}

TEST(ConfigFileTest, TakesOnlyWholeDecimalNumbers) {
    const std::pair<std::string, int> cases[] = {
        {"1280", 1280}, {"-5", -5},         {"10x", 7},   {"", 7},
        {"0x500", 7},   {"99999999999", 7}, {"1 024", 7},
    };
    for (const auto& [text, expected] : cases) {
        const ConfigFile config = ConfigFile::parse("[S]\nK=" + text + "\n");
        EXPECT_EQ(config.intValue("S", "K", 7), expected) << text;
    }
}

TEST(ConfigFileTest, ChangesOnlyTheLineOfTheKey) {
    ConfigFile config = ConfigFile::parse(kPolishFile);
    config.setValue("połączenie", "sposób", "CAN i KWP");
    std::string expected = kPolishFile;
    const std::string line = "Sposób=Tylko CAN";
    expected.replace(expected.find(line), line.size(), "Sposób=CAN i KWP");
    EXPECT_EQ(config.text(), expected);
}

TEST(ConfigFileTest, AddsKeysAtTheEndOfTheirSectionAndSectionsAtTheEnd) {
    ConfigFile config = ConfigFile::parse("[Konfiguracja]\nWidth=800\n\n[Inne]\nx=1\n");
    config.setValue("Konfiguracja", "Height", "600");
    config.setValue("Połączenie", "Sposób", "Tylko KWP");
    EXPECT_EQ(config.text(),
              "[Konfiguracja]\nWidth=800\nHeight=600\n\n[Inne]\nx=1\n"
              "\n[Połączenie]\nSposób=Tylko KWP\n");

    ConfigFile windows = ConfigFile::parse("[Konfiguracja]\r\nWidth=800\r\n");
    windows.setValue("Konfiguracja", "Height", "600");
    EXPECT_EQ(windows.text(), "[Konfiguracja]\r\nWidth=800\r\nHeight=600\r\n");

    ConfigFile empty;
    empty.setValue("Konfiguracja", "Width", "800");
    EXPECT_EQ(empty.text(), "[Konfiguracja]\nWidth=800\n");
}

TEST(ConfigFileTest, ValueWithLineBreaksStaysOnOneLine) {
    ConfigFile config;
    config.setValue("Nagłówek", "L1", "first\r\n[Konfiguracja]\nWidth=1");
    EXPECT_EQ(config.text(), "[Nagłówek]\nL1=first  [Konfiguracja] Width=1\n");
    EXPECT_EQ(config.value("Konfiguracja", "Width"), std::nullopt);
}

TEST(ConfigFileTest, SavesAtomicallyAndKeepsPermissions) {
    TempFolder folder;
    const auto path = folder.write("harmodyne.ini", "[Stare]\nx=1\n");
    ::chmod(path.c_str(), 0600);
    ConfigFile config = ConfigFile::load(path);
    config.setValue("Konfiguracja", "Width", "1280");
    ASSERT_TRUE(config.save(path));

    EXPECT_EQ(folder.read("harmodyne.ini"), "[Stare]\nx=1\n\n[Konfiguracja]\nWidth=1280\n");
    struct stat saved {};
    ::stat(path.c_str(), &saved);
    EXPECT_EQ(saved.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file is left behind";
}

TEST(ConfigFileTest, MissingOrUnwritablePlacesFailQuietly) {
    TempFolder folder;
    EXPECT_EQ(ConfigFile::load(folder / "missing.ini").text(), "");
    EXPECT_EQ(ConfigFile::load(folder.path()).text(), "") << "a folder is no file";
    ConfigFile config;
    config.setValue("Konfiguracja", "Width", "800");
    EXPECT_FALSE(config.save(folder / "no/such/folder/harmodyne.ini"));
    EXPECT_FALSE(config.save(folder.path()));
}

// The same file, untouched: not replaced (a rename brings another inode),
// not written, not changed in kind.
std::string identity(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return "missing";
    return std::to_string(status.st_ino) + " " + std::to_string(status.st_mode) + " " +
           std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_nsec);
}

// A file that is there but cannot be read would lose every key but the ones
// just set, so it is never written over; a missing one is simply created.
TEST(ConfigFileTest, FileThatCannotBeReadIsLeftAsItIs) {
    TempFolder folder;
    const auto pipe = folder / "pipe.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto large = folder.write("large.ini", "[Połączenie]\nPort=demo\n");
    std::filesystem::resize_file(large, (1u << 20) + 1);
    const auto locked = folder.write("locked.ini", "[Połączenie]\nPort=demo\n");
    ::chmod(locked.c_str(), 0200);
    std::vector<std::pair<const char*, std::filesystem::path>> cases = {
        {"a named pipe, which must not block either", pipe},
        {"larger than any configuration file", large},
        {"a folder", folder / "folder.ini"},
    };
    std::filesystem::create_directory(cases.back().second);
    if (::geteuid() != 0) cases.push_back({"no permission to read", locked});

    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        const std::string before = identity(file);
        ConfigFile config = ConfigFile::load(file);
        EXPECT_TRUE(config.readFailed());
        EXPECT_EQ(config.intValue("Konfiguracja", "Width", 800), 800);
        config.setValue("Konfiguracja", "Width", "1024");
        EXPECT_FALSE(config.save(file));
        EXPECT_EQ(identity(file), before);
        EXPECT_EQ(config.saveFailure(file),
                  "Pliku nie udało się odczytać, więc pozostał bez zmian:\n" + file.string());
    }

    // Read from one place and written to another (the copy beside the program
    // and the user's own file): nothing is written either. Reading this file
    // from its start fails with an I/O error.
    ConfigFile config = ConfigFile::load("/proc/self/mem");
    EXPECT_TRUE(config.readFailed());
    EXPECT_FALSE(config.save(folder / "harmodyne.ini"));
    EXPECT_EQ(identity(folder / "harmodyne.ini"), "missing");

    EXPECT_FALSE(ConfigFile::load(folder / "missing.ini").readFailed());
    EXPECT_FALSE(ConfigFile::load(folder / "missing/harmodyne.ini").readFailed());
    EXPECT_EQ(ConfigFile().saveFailure(folder / "x.ini"),
              "Nie udało się zapisać pliku:\n" + (folder / "x.ini").string());
}

// Kilobytes of this process's resident memory: "VmRSS" now, "VmHWM" the peak.
long residentKilobytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field) && line[field.size()] == ':')
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

// The peak of the resident memory that `body` added, in kilobytes. The peak
// is reset first where the system allows it; where it does not, an earlier
// higher peak can hide part of the growth, never add to it.
long peakGrowth(const std::function<void()>& body) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = residentKilobytes("VmHWM");
    body();
    return std::max(0L, residentKilobytes("VmHWM") - before);
}

// A sanitizer's shadow memory and quarantine are no measure of the program's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

// A file of short lines is kept in a small multiple of its size: the file of
// three keys and sixty million blank lines once took 6.9 GB. Files over the
// 1 MB limit are not read at all; the ones under it, of the shortest lines
// that each need a line of their own, stay within 48 times their size.
TEST(ConfigFileTest, MemoryStaysASmallMultipleOfTheFileSize) {
    TempFolder folder;
    const std::string keys = "[Połączenie]\nPort=demo\nSposób=Tylko CAN\n";
    const struct {
        const char* what;
        std::string head;
        std::string unit;  // repeated after the head
        size_t size;       // of the whole file
    } cases[] = {
        {"three keys and 60 million blank lines", keys, std::string(1 << 20, '\n'), 60u << 20},
        {"three keys and blank lines to the limit", keys, "\n", 1u << 20},
        {"short keys", keys, "a=\n", 1u << 20},
        {"comments and blank lines by turns", keys, ";\n\n", 1u << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = folder / "harmodyne.ini";
        {
            std::ofstream out(file, std::ios::binary);
            out << c.head;
            for (size_t size = c.head.size(); size + c.unit.size() <= c.size; size += c.unit.size())
                out << c.unit;
        }
        const auto size = std::filesystem::file_size(file);
        const bool read = size <= (1u << 20);
        const long growth = peakGrowth([&] {
            const ConfigFile config = ConfigFile::load(file);
            EXPECT_EQ(config.readFailed(), !read);
            EXPECT_EQ(config.value("Połączenie", "Port", "usb"), read ? "demo" : "usb");
            if (read) {
                EXPECT_EQ(config.text().size(), size) << "every line is kept";
            }
        });
        if (kMemoryMeasured) {
            EXPECT_LE(growth, static_cast<long>(std::min<uintmax_t>(size, 1u << 20) * 48 / 1024))
                << size << " bytes";
        }
    }
}

std::string randomBytes(size_t count) {
    std::mt19937 random(1281);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Whatever the file holds, it reads, takes new values and saves them, and the
// damaged part survives the rewrite.
TEST(ConfigFileTest, SurvivesDamagedFiles) {
    const std::string longLine = "Width=" + std::string(1000000, '7') + "\n";
    const std::pair<const char*, std::string> damaged[] = {
        {"binary garbage", randomBytes(4096)},
        {"zero bytes", std::string("[Konfiguracja]\nWidth=8\0\0\n", 24)},
        {"line without =", "[Konfiguracja]\nWidth 1024\nHeight\n"},
        {"unclosed section", "[Konfiguracja\nWidth=1024\n"},
        {"key missing", "[Konfiguracja]\n=1024\n"},
        {"1 MB line", "[Konfiguracja]\n" + longLine},
        {"1 MB line without break", std::string(1000000, '[')},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const auto path = folder.write("harmodyne.ini", bytes);
        ConfigFile config = ConfigFile::load(path);
        EXPECT_EQ(config.intValue("Konfiguracja", "Width", 800), 800);
        EXPECT_EQ(config.intValue("Konfiguracja", "Height", 600), 600);
        config.setValue("Konfiguracja", "Height", "768");
        ASSERT_TRUE(config.save(path));
        const ConfigFile reloaded = ConfigFile::load(path);
        EXPECT_EQ(reloaded.intValue("Konfiguracja", "Height", 600), 768);
        EXPECT_NE(folder.read("harmodyne.ini").find(bytes.substr(0, 64)), std::string::npos);
    }
}

}  // namespace
}  // namespace hd
