// Recordings of measuring blocks: the bytes of both forms across two blocks,
// saving and discarding, and writes that fail.

#include "recording/block_recording.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "recording/recording_files.h"
#include "support/temp_folder.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
using test::filesIn;
using test::TempFolder;

// RECORDING_GOLDEN_DIR is a macro from the build; the golden files pin the exact bytes of both
// formats.
std::string goldenFile(const char* name) {
    return fileBytes(fs::path(RECORDING_GOLDEN_DIR) / name);
}

// The header fields from which recordingTitle builds the CSV title row.
const RecordingHeader kHeader{"06A906032HN", "1.8l R4/5VT G   0003", "07500", "00033"};

// The texts hold a decimal comma, a semicolon, quotes and a line break, so the CSV output must
// quote and keep them.
const std::vector<RecordedValue> kEngineValues{
    {1, "800", "/min", "Prędkość obrotowa"},
    {5, "90,0", "°C", "Temperatura płynu chłodzącego"},
    {20, "-3,1", "%", "Korekta \"lambda\"; bank 1"},
    {95, "Bieg jałowy\nzałączony", "-", "-"},
};

// Ten texts for the 10-field screen. Only the tenth varies, and its decimal point must become a
// comma in the CSV.
std::vector<std::string> rawValues(const char* tenth) {
    return {"0", "40", "128", "255", "17", "3", "0", "12", "99", tenth};
}

// Block 1 on the 4-field screen, then block 0 on the 10-field screen, two
// answers each.
std::unique_ptr<BlockRecording> recordTwoBlocks(const fs::path& folder) {
    std::string error;
    // start creates the working files in the folder; on failure it returns null and fills error.
    auto recording = BlockRecording::start(folder, kHeader, error);
    EXPECT_TRUE(recording) << error;
    if (!recording) return nullptr;
    recording->beginBlock(1);
    EXPECT_TRUE(recording->addSample(0.0, kEngineValues));
    // The second sample differs only in the first value's text.
    std::vector<RecordedValue> later = kEngineValues;
    later[0].text = "820";
    EXPECT_TRUE(recording->addSample(0.25, later));
    // A new block number opens a new section in both forms.
    recording->beginBlock(0);
    EXPECT_TRUE(recording->addRawSample(1.5, rawValues("12.5")));
    EXPECT_TRUE(recording->addRawSample(1.75, rawValues("13.0")));
    return recording;
}

// Saves into a file beside the working folder and checks that the folder is empty afterwards, so
// saving takes the working files away. The bytes are read before TempFolder removes everything.
std::string savedAs(RecordingFormat format) {
    TempFolder folder;
    auto recording = recordTwoBlocks(folder / "Parametry");
    std::string error;
    const fs::path target = folder / "zapis";
    EXPECT_TRUE(recording->saveAs(target, format, error)) << error;
    EXPECT_EQ(filesIn(folder / "Parametry"), std::vector<std::string>{});
    return fileBytes(target);
}

TEST(BlockRecordingTest, TwoBlocksGiveThePinnedProm6Lines) {
    EXPECT_EQ(savedAs(RecordingFormat::Prm6), goldenFile("two_blocks.prm6"));
}

TEST(BlockRecordingTest, TwoBlocksGiveThePinnedCsvTableWithACellForEveryHeading) {
    const std::string csv = savedAs(RecordingFormat::Csv);
    EXPECT_EQ(csv, goldenFile("two_blocks.csv"));

    const auto rows = test::csvRows(csv);
    // Rows: title, blank, then for each block a block-number row, a heading row and two samples,
    // with one blank row between the blocks (11 in all).
    ASSERT_EQ(rows.size(), 11u);
    // The first cell starts with the UTF-8 byte order mark before the title.
    EXPECT_EQ(rows[0][0], "\xEF\xBB\xBF" + recordingTitle(kHeader));
    struct Section {
        size_t blockLine;
        const char* block;
        size_t columns;
    };
    // Five columns are time plus four values; eleven are time plus ten raw values.
    for (const Section s : {Section{2, "1", 5}, Section{7, "0", 11}}) {
        EXPECT_EQ(rows[s.blockLine], (std::vector<std::string>{"Numer bloku", s.block}));
        for (size_t row = s.blockLine + 1; row <= s.blockLine + 3; ++row)
            EXPECT_EQ(rows[row].size(), s.columns) << "row " << row;
    }
    EXPECT_EQ(rows[4][3], "-3,1");
    // The heading joins the name and the unit in brackets.
    EXPECT_EQ(rows[3][3], "Korekta \"lambda\"; bank 1 [%]");
    EXPECT_EQ(rows[4][4], "Bieg jałowy\nzałączony");
    EXPECT_EQ(rows[9][10], "12,5");  // a raw decimal point becomes the comma
    for (const size_t blank : {1, 6})
        EXPECT_EQ(rows[blank], std::vector<std::string>{""});
}

TEST(BlockRecordingTest, SavingReplacesAnExistingFileOnlyWithTheWholeRecording) {
    TempFolder folder;
    // An older file already sits at the target.
    const fs::path target = folder.write("stary.prm6", "an older recording");
    auto recording = recordTwoBlocks(folder / "Parametry");
    std::string error;
    ASSERT_TRUE(recording->saveAs(target, RecordingFormat::Prm6, error)) << error;
    EXPECT_EQ(fileBytes(target), goldenFile("two_blocks.prm6"));
    // Only the target and the working folder remain, so the save leaves no extra file behind.
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Parametry", "stary.prm6"}));
    EXPECT_EQ(filesIn(folder / "Parametry"), std::vector<std::string>{});
    // A successful save ends the recording, so a second save fails.
    EXPECT_FALSE(recording->saveAs(target, RecordingFormat::Csv, error));  // it has ended
}

TEST(BlockRecordingTest, SavingToAnotherFileSystemCopiesTheRecording) {
    struct stat here {
    }, there{};
    TempFolder folder;
    // The test needs a second writable file system; /dev/shm is used only when it sits on another
    // device than the temporary folder.
    if (::stat(folder.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    const fs::path target = "/dev/shm/hd-recording-" + std::to_string(::getpid()) + ".csv";
    auto recording = recordTwoBlocks(folder / "Parametry");
    std::string error;
    ASSERT_TRUE(recording->saveAs(target, RecordingFormat::Csv, error)) << error;
    EXPECT_EQ(fileBytes(target), goldenFile("two_blocks.csv"));
    EXPECT_EQ(filesIn(folder / "Parametry"), std::vector<std::string>{});
    // The target lies outside TempFolder, so it is removed by hand.
    fs::remove(target);
}

TEST(BlockRecordingTest, ASaveThatFailsKeepsTheRecordingForAnotherName) {
    TempFolder folder;
    auto recording = recordTwoBlocks(folder / "Parametry");
    std::string error;
    // The folder "brak" does not exist, and the message names the full path and the reason.
    EXPECT_FALSE(recording->saveAs(folder / "brak/zapis.prm6", RecordingFormat::Prm6, error));
    EXPECT_EQ(error, "Nie udało się zapisać pliku:\n" + (folder / "brak/zapis.prm6").string() +
                         "\n(folder nie istnieje)");
    // After the file dialog's "już istnieje" question: a read-only file stays.
    const fs::path readOnly = folder / "stary.prm6";
    std::ofstream(readOnly) << "stary";
    ::chmod(readOnly.c_str(), 0444);
    EXPECT_FALSE(recording->saveAs(readOnly, RecordingFormat::Prm6, error));
    EXPECT_EQ(error, "Nie udało się zapisać pliku:\n" + readOnly.string() + "\n(brak uprawnień)");
    EXPECT_EQ(fileBytes(readOnly), "stary");
    // Both failed saves left the recording intact, so saving under a writable name still gives the
    // golden bytes.
    ASSERT_TRUE(recording->saveAs(folder / "zapis.prm6", RecordingFormat::Prm6, error));
    EXPECT_EQ(fileBytes(folder / "zapis.prm6"), goldenFile("two_blocks.prm6"));
}

TEST(BlockRecordingTest, DiscardingOrDroppingTheRecordingLeavesNoFile) {
    TempFolder folder;
    // discard removes the working files.
    recordTwoBlocks(folder / "Parametry")->discard();
    EXPECT_EQ(filesIn(folder / "Parametry"), std::vector<std::string>{});
    // The unique_ptr is dropped unsaved, which also removes the files.
    recordTwoBlocks(folder / "Parametry");  // dropped unsaved
    EXPECT_EQ(filesIn(folder / "Parametry"), std::vector<std::string>{});
}

TEST(BlockRecordingTest, StartingWhereNothingCanBeWrittenSaysWhy) {
    TempFolder folder;
    folder.write("plik", "a file where the folder should be");
    fs::create_directories(folder / "pelny");
    // Writes to /dev/full fail for lack of space, so the recording file cannot be written there.
    fs::create_symlink("/dev/full", folder / "pelny" / kRecordingFileName);
    struct Case {
        fs::path folder;
        std::string message;
    };
    for (const Case& c :
         {Case{folder / "plik", "Nie udało się utworzyć folderu:\n" + (folder / "plik").string() +
                                    "\n(w ścieżce jest plik zamiast folderu)"},
          Case{folder / "pelny", "Nie udało się zapisać pliku:\n" +
                                     (folder / "pelny" / kRecordingFileName).string() +
                                     "\n(brak miejsca na dysku)"}}) {
        std::string error;
        EXPECT_EQ(BlockRecording::start(c.folder, kHeader, error), nullptr);
        EXPECT_EQ(error, c.message);
    }
    // The failed start leaves no file, not even the symlink.
    EXPECT_EQ(filesIn(folder / "pelny"), std::vector<std::string>{});
}

// Files of the process may grow by `bytes` at the most while this lives, as
// on a disk that is nearly full; a write beyond fails (EFBIG) instead of
// raising SIGXFSZ.
class FileSizeLimit {
public:
    // Saves the current limit, ignores SIGXFSZ so an oversized write returns an error, then lowers
    // only the soft limit.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit and the previous SIGXFSZ handler.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    sighandler_t previousHandler_;
};

TEST(BlockRecordingTest, AWriteThatFailsMidwayStopsTheRecordingAndKeepsTheWholeSamples) {
    TempFolder folder;
    const fs::path prm6 = folder / "Parametry" / kRecordingFileName;
    const fs::path csv = folder / "Parametry" / kCsvRecordingFileName;
    auto recording = recordTwoBlocks(folder / "Parametry");
    const std::string keptPrm6 = fileBytes(prm6), keptCsv = fileBytes(csv);
    {
        // Room for part of the next sample's lines only.
        const FileSizeLimit limit(keptPrm6.size() + 10);
        EXPECT_FALSE(recording->addRawSample(2.0, rawValues("14.0")));
    }
    // After the failure the recording is marked failed and keeps the error message.
    EXPECT_TRUE(recording->failed());
    EXPECT_EQ(recording->error(), "Nie udało się zapisać pliku:\n" + prm6.string() +
                                      "\n(plik jest za duży)\nZapis parametrów został zatrzymany.");
    EXPECT_FALSE(recording->addRawSample(2.25, rawValues("15.0")));  // stopped for good
    // The partly written sample is taken back from both files, leaving the bytes of the two
    // earlier blocks.
    EXPECT_EQ(fileBytes(prm6), keptPrm6);
    EXPECT_EQ(fileBytes(csv), keptCsv);
    std::string error;
    // The kept samples can still be saved, and they match the golden file.
    ASSERT_TRUE(recording->saveAs(folder / "zapis.prm6", RecordingFormat::Prm6, error)) << error;
    EXPECT_EQ(fileBytes(folder / "zapis.prm6"), goldenFile("two_blocks.prm6"));
}

TEST(BlockRecordingTest, ACsvWriteThatFailsTakesBackTheSampleFromBothForms) {
    TempFolder folder;
    const fs::path prm6 = folder / "Parametry" / kRecordingFileName;
    const fs::path csv = folder / "Parametry" / kCsvRecordingFileName;
    auto recording = recordTwoBlocks(folder / "Parametry");
    const std::string keptPrm6 = fileBytes(prm6);
    // With the CSV file gone, the .prm6 write succeeds but the CSV write fails, and the .prm6 file
    // is restored to its earlier bytes.
    fs::remove(csv);  // the .prm6 file takes the next sample, the CSV file cannot
    EXPECT_FALSE(recording->addRawSample(2.0, rawValues("14.0")));
    EXPECT_EQ(recording->error(),
              "Nie udało się zapisać pliku:\n" + csv.string() +
                  "\n(plik został usunięty)\nZapis parametrów został zatrzymany.");
    EXPECT_EQ(fileBytes(prm6), keptPrm6);
}

TEST(BlockRecordingTest, RemovingTheFolderStopsTheRecording) {
    TempFolder folder;
    auto recording = recordTwoBlocks(folder / "Parametry");
    fs::remove_all(folder / "Parametry");
    EXPECT_FALSE(recording->addRawSample(2.0, rawValues("14.0")));
    // The message names the .prm6 file, the first file it tries to write.
    EXPECT_EQ(recording->error(),
              "Nie udało się zapisać pliku:\n" +
                  (folder / "Parametry" / kRecordingFileName).string() +
                  "\n(plik został usunięty)\nZapis parametrów został zatrzymany.");
    std::string error;
    EXPECT_FALSE(recording->saveAs(folder / "zapis.prm6", RecordingFormat::Prm6, error));
    // The save reports the same reason without the stop line, and creates no target file.
    EXPECT_EQ(error, "Nie udało się zapisać pliku:\n" +
                         (folder / "Parametry" / kRecordingFileName).string() +
                         "\n(plik został usunięty)");
    EXPECT_FALSE(fs::exists(folder / "zapis.prm6"));
}

}  // namespace
}  // namespace hd
