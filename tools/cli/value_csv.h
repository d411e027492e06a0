#pragma once
// --csv FILE of the block commands: the samples as the CSV table of a
// recording, written as they come to a temporary file beside FILE, which
// takes FILE's name once the last sample is in. A file that cannot be written
// ends the command with ExitCannotWrite: a FILE that may not be replaced
// before any connection is made; a failed final rename keeps the temporary
// file and names it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "data/measured_value.h"
#include "record/diag_session.h"
#include "recording/recording_csv.h"
#include "recording/recording_file.h"
#include "tools/cli/value_rows.h"

namespace hd::cli {

class BlockCsvFile {
public:
    // Creates the temporary file, before any connection is made.
    explicit BlockCsvFile(std::filesystem::path target);
    // Removes the temporary file unless finish() moved it into place or kept
    // it after a failed move.
    ~BlockCsvFile();
    BlockCsvFile(const BlockCsvFile&) = delete;
    BlockCsvFile& operator=(const BlockCsvFile&) = delete;

    // The unit's identification line and the section of `block`.
    void start(const ControlUnitIdentification& unit, uint32_t block);
    void start(const RecordingHeader& header, uint32_t block);
    // One answer, `seconds` after the first request, as the block screens show it.
    void add(double seconds, const std::vector<MeasuredValue>& values, uint32_t block,
             const RowDescriptions& descriptions, const std::filesystem::path& programDir);
    // One answer as its recorded cells.
    void addRecorded(double seconds, std::span<const RecordedValue> values);
    void finish();

private:
    void append(const std::string& text);

    std::filesystem::path target_;
    std::unique_ptr<RecordingFile> file_;
    CsvRecording csv_;
    bool finished_ = false;
};

}  // namespace hd::cli
