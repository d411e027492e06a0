/*
 * Tests how FileLocations places the configuration and writable files, both when the program's
 * folder is writable and when it is not. They cover how ProgramFolders::find chooses the read-only
 * and library folders between the program's folder and the installed ones. They also cover how
 * XdgFolders falls back when the XDG variables are unset, empty or relative.
 */
#include "config/file_locations.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace hd {
namespace {

using test::TempFolder;

// When the program folder is writable, the configuration file is the program path with ".ini", and
// every folder is the program's own.
TEST(FileLocationsTest, WritableProgramFolderHoldsEverything) {
    const FileLocations locations("/opt/hd/harmodyne", true, {"/home/u/.config", "/home/u/.data"});
    EXPECT_TRUE(locations.writesBesideProgram());
    EXPECT_EQ(locations.configFile(), "/opt/hd/harmodyne.ini");
    EXPECT_EQ(locations.configFileToRead(), "/opt/hd/harmodyne.ini");
    EXPECT_EQ(locations.writableFile("Parametry"), "/opt/hd/Parametry");
    EXPECT_EQ(locations.readOnlyFolder(), "/opt/hd");
    EXPECT_EQ(locations.libraryFolder(), "/opt/hd");
    EXPECT_TRUE(locations.createWritableFolders());
}

// When the program folder is not writable, configuration goes to the config home and writable
// files to the data home, each under "harmodyne". createWritableFolders makes both folders.
TEST(FileLocationsTest, InstalledCopyWritesToTheUsersFolders) {
    TempFolder home;
    const XdgFolders xdg{home / "config", home / "data"};
    const FileLocations locations(home / "program/harmodyne", false, xdg);
    EXPECT_FALSE(locations.writesBesideProgram());
    EXPECT_EQ(locations.configFile(), home / "config/harmodyne/harmodyne.ini");
    EXPECT_EQ(locations.writableFile("Wydruki"), home / "data/harmodyne/Wydruki");

    ASSERT_TRUE(locations.createWritableFolders());
    EXPECT_TRUE(std::filesystem::is_directory(home / "config/harmodyne"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "data/harmodyne"));

    // The copy beside the program is read until the user has a file of their own.
    EXPECT_EQ(locations.configFileToRead(), home / "program/harmodyne.ini");
    // Once the user's own file exists, it is read instead of the copy beside the program.
    home.write("config/harmodyne/harmodyne.ini", "[Konfiguracja]\n");
    EXPECT_EQ(locations.configFileToRead(), locations.configFile());
}

TEST(FileLocationsTest, ReadOnlyFilesBesideTheProgramGoBeforeTheInstalledOnes) {
    struct Case {
        const char* name;
        std::vector<const char*> files;  // below the prefix
        const char* readOnly;
        const char* libraries;
    };
    // The install macros are pasted as string literals after "bin/", so the installed folders are
    // written as paths relative to the program folder. expected() normalizes them for comparison.
    const std::string share = "bin/" HD_INSTALL_SHARE "/";
    const std::string libraries = "bin/" HD_INSTALL_LIBRARIES "/";
    // Codes.dat marks a read-only folder and libRes800.so a library folder, and each is chosen on
    // its own, as the last case shows. With neither file anywhere, both fall back to the program
    // folder.
    const Case cases[] = {
        {"installed",
         {"bin/harmodyne", "share/harmodyne/Codes.dat", "lib/x/libRes800.so"},
         "installed",
         "installed"},
        {"build folder", {"bin/Codes.dat", "bin/libRes800.so"}, "bin", "bin"},
        {"copied beside an installation",
         {"bin/Codes.dat", "bin/libRes800.so", "share/harmodyne/Codes.dat", "lib/x/libRes800.so"},
         "bin",
         "bin"},
        {"nothing anywhere", {}, "bin", "bin"},
        {"libraries only installed", {"bin/Codes.dat", "lib/x/libRes800.so"}, "bin", "installed"},
    };
    for (const Case& c : cases) {
        TempFolder prefix;
        std::filesystem::create_directories(prefix / "bin");
        for (std::string file : c.files) {
            // The installed folders where this build installs them.
            if (file.starts_with("share/harmodyne/")) file = share + file.substr(16);
            if (file.starts_with("lib/x/")) file = libraries + file.substr(6);
            prefix.write(file, "");
        }
        const ProgramFolders folders = ProgramFolders::find(prefix / "bin");
        // The installed prefix ends in '/', so parent_path drops only the empty last element,
        // which leaves the folder itself.
        const auto expected = [&](const char* where, const std::string& installed) {
            return where == std::string("bin")
                       ? prefix / "bin"
                       : (prefix / installed).parent_path().lexically_normal();
        };
        EXPECT_EQ(folders.program, prefix / "bin") << c.name;
        EXPECT_EQ(folders.readOnly, expected(c.readOnly, share)) << c.name;
        EXPECT_EQ(folders.libraries, expected(c.libraries, libraries)) << c.name;
    }
}

TEST(FileLocationsTest, UserFoldersFollowTheXdgVariables) {
    using Environment = std::map<std::string, std::string>;
    struct Case {
        Environment environment;
        std::filesystem::path configHome;
        std::filesystem::path dataHome;
    };
    // Unset, empty and relative values all fall back to HOME/.config and HOME/.local/share.
    const Case cases[] = {
        {{{"HOME", "/home/u"}}, "/home/u/.config", "/home/u/.local/share"},
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/dat"}},
         "/cfg",
         "/dat"},
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "relative/cfg"}, {"XDG_DATA_HOME", ""}},
         "/home/u/.config",
         "/home/u/.local/share"},
    };
    for (const Case& c : cases) {
        // The lookup returns null for a name that is not set, as getenv does.
        const XdgFolders folders = XdgFolders::fromEnvironment([&](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(folders.configHome, c.configHome);
        EXPECT_EQ(folders.dataHome, c.dataHome);
    }
}

}  // namespace
}  // namespace hd
