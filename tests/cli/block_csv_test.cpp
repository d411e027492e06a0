// harmodyne-cli block --csv: the samples of the demo vehicle as a recording's
// CSV table, and the files it cannot write.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "recording/recording_files.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/value_csv.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::fileBytes;
using test::filesIn;
using test::TempFolder;

// Exit status and output text of one CLI run, filled in after the child has been read and waited
// for.
struct CliRun {
    int status = -1;
    std::string output;
};

// harmodyne-cli against the demo vehicle on simulated time, through `shell`
// (a sh command line ending in `exec "$0" "$@"`) when given.
CliRun demoCli(std::vector<std::string> command, test::ChildProcess::Capture capture,
               const char* shell = nullptr) {
    // --port demo and --simulated-time select the demo vehicle on simulated time, ahead of the
    // test's own command words.
    std::vector<std::string> argv{HARMODYNE_CLI_PATH, "--port", "demo", "--simulated-time"};
    argv.insert(argv.end(), command.begin(), command.end());
    // With a shell line the command becomes /bin/sh -c shell cli args..., so inside the script $0
    // is the CLI path and "$@" holds the rest. exec then runs the CLI under whatever the script
    // set.
    if (shell) argv.insert(argv.begin(), {"/bin/sh", "-c", shell});
    test::ChildProcess child(argv, capture);
    CliRun run;
    run.output = child.readRest();
    run.status = child.wait();
    return run;
}

// The CSV writes seconds with a decimal comma, so 1,25 becomes 1.25 before conversion.
double seconds(std::string cell) {
    std::ranges::replace(cell, ',', '.');
    return std::stod(cell);
}

TEST(CliBlockCsv, WritesEverySampleUnderItsHeadingsInPlaceOfAnOlderFile) {
    TempFolder folder;
    const fs::path target = folder.write("blok.csv", "an older table");
    constexpr size_t kSamples = 6;
    const CliRun run = demoCli({"--json", "block", "01", "1", "--samples", std::to_string(kSamples),
                                "--csv", target.string()},
                               test::ChildProcess::Capture::Output);
    ASSERT_EQ(run.status, 0) << run.output;
    // Only blok.csv is left: the older file was replaced and no temporary file remains beside it.
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"blok.csv"});
    const json samples = json::parse(run.output).at("samples");

    const auto rows = test::csvRows(fileBytes(target));
    // Four heading rows come first: the unit label at 0, the block number at 2 and the column
    // names at 3. Then there is one row per sample, so 10 rows for 6 samples.
    ASSERT_EQ(rows.size(), 4 + kSamples);
    EXPECT_TRUE(rows[0][0].starts_with("\xEF\xBB\xBFSterownik: ")) << rows[0][0];
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Numer bloku", "1"}));
    const std::vector<std::string>& headings = rows[3];
    ASSERT_EQ(headings.size(), 5u);
    EXPECT_EQ(headings[0], "Czas [s]");
    EXPECT_EQ(headings[1], "Prędkość obrotowa silnika [obr/min]");
    double previous = -1;
    for (size_t n = 0; n < kSamples; ++n) {
        const std::vector<std::string>& row = rows[4 + n];
        ASSERT_EQ(row.size(), headings.size()) << "sample " << n;
        // Times must strictly increase from row to row; the first only has to be above -1.
        EXPECT_GT(seconds(row[0]), previous) << "sample " << n;
        previous = seconds(row[0]);
        for (size_t i = 1; i < row.size(); ++i) {
            std::string shown = samples[n][i - 1].at("value");
            // JSON uses a decimal point and the CSV a comma, so 12.5 is compared as 12,5. Cell i
            // holds sample value i - 1, because column 0 is the time.
            std::ranges::replace(shown, '.', ',');
            EXPECT_EQ(row[i], shown) << "sample " << n << " value " << i;
        }
    }
}

TEST(CliBlockCsv, AFileThatCannotBeWrittenEndsTheCommandAndLeavesNothing) {
    TempFolder folder;
    const fs::path missing = folder / "brak" / "blok.csv";
    const CliRun create = demoCli({"block", "01", "1", "--csv", missing.string()},
                                  test::ChildProcess::Capture::OutputAndErrors);
    // The missing folder is not created; the command ends with status 73 and names the reason.
    EXPECT_EQ(create.status, 73);
    EXPECT_NE(create.output.find("Nie udało się utworzyć pliku:\n" + missing.string() +
                                 "\n(folder nie istnieje)"),
              std::string::npos)
        << create.output;
    EXPECT_EQ(create.output.find("Trwa łączenie"), std::string::npos);  // told before connecting

    // A file limit of 1 KiB at the most, as on a full disk, stops the samples midway.
    const fs::path target = folder / "blok.csv";
    const CliRun full = demoCli({"block", "01", "1", "--samples", "100", "--csv", target.string()},
                                test::ChildProcess::Capture::OutputAndErrors,
                                R"(trap "" XFSZ; ulimit -f 2; exec "$0" "$@")");
    EXPECT_EQ(full.status, 73);
    EXPECT_NE(full.output.find("Nie udało się zapisać pliku:\n" + target.string() +
                               "\n(plik jest za duży)"),
              std::string::npos)
        << full.output;

    // Block 77 is refused with status 1. The folder is then empty, so none of the three runs left
    // a partial or temporary file, and the missing folder was never made.
    const CliRun refused = demoCli({"block", "01", "77", "--csv", target.string()},
                                   test::ChildProcess::Capture::OutputAndErrors);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{});
}

// Found before connecting, with the real reason, and nothing there is touched.
TEST(CliBlockCsv, ATargetThatMayNotBeReplacedIsRefusedBeforeConnecting) {
    TempFolder folder;
    const fs::path readOnly = folder.write("tylko-odczyt.csv", "stare");
    ::chmod(readOnly.c_str(), 0444);  // no write permission: read-only for root too
    fs::create_directory(folder / "folder.csv");
    ASSERT_EQ(::mkfifo((folder / "potok.csv").c_str(), 0644), 0);
    // Each target is paired with the text expected in its message; an empty name and a file under
    // /proc are refused as well, each with its own reason.
    const std::pair<std::string, std::string> cases[] = {
        {readOnly.string(),
         "Nie udało się zapisać pliku:\n" + readOnly.string() + "\n(brak uprawnień)"},
        {(folder / "folder.csv").string(), "(pod tą nazwą jest folder)"},
        {(folder / "potok.csv").string(), "(pod tą nazwą jest urządzenie, potok lub gniazdo)"},
        {"", "(nie podano nazwy pliku)"},
        {"/proc/version", "(brak uprawnień)"},
    };
    for (const auto& [target, message] : cases) {
        SCOPED_TRACE(target);
        const CliRun run = demoCli({"block", "01", "1", "--samples", "3", "--csv", target},
                                   test::ChildProcess::Capture::OutputAndErrors);
        EXPECT_EQ(run.status, 73);
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Trwa łączenie"), std::string::npos);
    }
    // The read-only file keeps its content and the folder and pipe are still there, with nothing
    // new beside them.
    EXPECT_EQ(fileBytes(readOnly), "stare");
    EXPECT_TRUE(fs::is_directory(folder / "folder.csv"));
    EXPECT_TRUE(fs::is_fifo(folder / "potok.csv"));
    EXPECT_EQ(filesIn(folder.path()),
              (std::vector<std::string>{"folder.csv", "potok.csv", "tylko-odczyt.csv"}));
}

// Writing through a link replaces the file it points to, keeps the link itself, and keeps the
// pointed file's 0600 permissions.
TEST(CliBlockCsv, ALinkIsFollowedAndStaysALink) {
    TempFolder folder;
    const fs::path pointed = folder.write("dane/blok.csv", "stare");
    ::chmod(pointed.c_str(), 0600);
    fs::create_symlink(pointed, folder / "link.csv");
    const CliRun run =
        demoCli({"block", "01", "1", "--samples", "2", "--csv", (folder / "link.csv").string()},
                test::ChildProcess::Capture::OutputAndErrors);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
    // Four heading rows plus the two samples.
    EXPECT_EQ(test::csvRows(fileBytes(pointed)).size(), 4u + 2u);
    EXPECT_EQ(fs::status(pointed).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// What was read stays in the temporary file, which the message names, when
// the target turns into something that may not be replaced during the run.
TEST(CliBlockCsv, AFailedFinalMoveKeepsTheSamples) {
    TempFolder folder;
    const fs::path target = folder / "blok.csv";
    std::string message;
    {
        cli::BlockCsvFile file(target);
        ControlUnitIdentification unit;
        unit.partNumber = "1J0906018";
        file.start(unit, 1);
        // The folder appears at the target only after start(), so it is met by finish(), when the
        // temporary file is to be moved into place.
        fs::create_directory(target);
        try {
            file.finish();
        } catch (const cli::CommandFailure& failure) {
            EXPECT_EQ(failure.status(), cli::ExitCannotWrite);
            message = failure.what();
        }
    }
    const std::vector<std::string> files = filesIn(folder.path());
    // Two entries: the kept temporary file and the folder at the target name.
    ASSERT_EQ(files.size(), 2u);
    const fs::path kept = folder / files[0];  // ".blok.csv.XXXXXX" sorts first
    EXPECT_TRUE(files[0].starts_with(".blok.csv.")) << files[0];
    EXPECT_EQ(message, "Nie udało się zapisać pliku:\n" + target.string() +
                           "\n(pod tą nazwą jest folder)\nOdczytane wartości pozostały w pliku:\n" +
                           kept.string());
    EXPECT_TRUE(fileBytes(kept).find("1J0906018") != std::string::npos);
}

}  // namespace
}  // namespace hd
