#pragma once
// The recording of measuring blocks that the block screens make while
// "Zapisuj" is on. It is written as it goes to "parametry.$$$" in the
// recordings folder, and beside it to a second temporary file in the CSV form
// (recording/recording_csv.h), so that a long recording holds nothing in
// memory; the user's choice of form and name at the end moves one of them
// into place.
//
// The ".prm6" form: lines ending in CR LF, UTF-8. The identification line;
// at every new block the lines "Begin", the value count and the block number;
// then for each answer of the 4-field screen, value by value, its formula
// type, value text, unit and description and an empty line, and for the
// 10-field screen each value text and an empty line.

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "recording/recorded_values.h"
#include "recording/recording_csv.h"
#include "recording/recording_file.h"

namespace hd {

enum class RecordingFormat { Prm6, Csv };

// The temporary files in the recordings folder.
inline constexpr const char* kRecordingFileName = "parametry.$$$";
inline constexpr const char* kCsvRecordingFileName = "parametry.csv.$$$";

class BlockRecording {
public:
    // Creates `folder` when missing and the file "parametry.$$$" in it
    // (overwriting) with the identification line. Null with `error` set when
    // that fails. Call beginBlock before the first sample.
    static std::unique_ptr<BlockRecording> start(const std::filesystem::path& folder,
                                                 const RecordingHeader& header, std::string& error);
    ~BlockRecording();  // discards when neither saveAs nor discard was called
    BlockRecording(const BlockRecording&) = delete;
    BlockRecording& operator=(const BlockRecording&) = delete;

    // The next sample opens a new section ("Begin", the value count, the block number).
    void beginBlock(int blockNumber);

    // One answer: the 4-field screen's shown values, or the 10-field screen's
    // raw value texts; `secondsFromStart` is the time of the answer. False once
    // a write has failed: the recording then takes no more samples and keeps
    // the whole samples written before, and error() says why in Polish.
    bool addSample(double secondsFromStart, std::span<const RecordedValue> values);
    bool addRawSample(double secondsFromStart, std::span<const std::string> values);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Ends the recording by moving it, in `format`, to `target`: an existing
    // file of that name is replaced only once the new one is complete, and
    // the temporary files are removed. False with `error` set when that fails;
    // the recording then stays, for another name or discard().
    bool saveAs(const std::filesystem::path& target, RecordingFormat format, std::string& error);
    // Ends the recording and removes its temporary files.
    void discard();

private:
    BlockRecording(std::unique_ptr<RecordingFile> prm6, std::unique_ptr<RecordingFile> csv)
        : prm6_(std::move(prm6)), csv_(std::move(csv)) {}
    // Appends one sample to both files, or to neither.
    bool write(const std::string& prm6Text, const std::string& csvText);
    // "Begin", the count and the block number when a new block starts here.
    std::string sectionLines(size_t valueCount);

    std::unique_ptr<RecordingFile> prm6_;
    std::unique_ptr<RecordingFile> csv_;
    CsvRecording csvText_;
    int block_ = 0;
    bool newBlock_ = true;
    bool ended_ = false;
    std::string error_;
};

}  // namespace hd
