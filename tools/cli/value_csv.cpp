/*
 * Writes the samples of a block command as a CSV recording. The samples go into a temporary file
 * beside the target, and the file is moved onto the target only when finish() succeeds. start()
 * writes the title and opens the block section, so it must come before any add(). add() picks one
 * of two row forms: the raw texts of a ten-field answer, or the recorded cells of a shorter one.
 * Unless finished_ is set, the destructor removes the temporary file, so a command that ends by an
 * exception leaves no partial file behind.
 */
#include "tools/cli/value_csv.h"

#include "tools/cli/exit_status.h"
#include "tools/cli/value_texts.h"

namespace hd::cli {

// When the file cannot be created, the constructor throws, so every BlockCsvFile that exists holds
// a non-null file_.
BlockCsvFile::BlockCsvFile(std::filesystem::path target) : target_(std::move(target)) {
    std::string error;
    file_ = RecordingFile::createBeside(target_, error);
    if (!file_) throw CommandFailure(ExitCannotWrite, error);
}

BlockCsvFile::~BlockCsvFile() {
    // finished_ stays false when close() or an append fails, so in those cases the incomplete
    // temporary file is deleted here.
    if (!finished_) file_->remove();
}

void BlockCsvFile::start(const ControlUnitIdentification& unit, uint32_t block) {
    start(RecordingHeader{unit.partNumber, unit.componentText, unit.coding, unit.workshopCode},
          block);
}

void BlockCsvFile::start(const RecordingHeader& header, uint32_t block) {
    append(CsvRecording::title(header));
    // The block section follows the title line, so each recording carries exactly one block.
    csv_.beginBlock(static_cast<int>(block));
}

void BlockCsvFile::add(double seconds, const std::vector<MeasuredValue>& values, uint32_t block,
                       const RowDescriptions& descriptions,
                       const std::filesystem::path& programDir) {
    // An answer of more than four values is written as its raw texts in order, without
    // descriptions or row trimming.
    if (showsTenFields(values)) {
        std::vector<std::string> texts;
        for (const MeasuredValue& value : values)
            texts.push_back(value.valueText);
        append(csv_.rawSample(seconds, texts));
    } else {
        addRecorded(seconds, recordedValues(values, block, descriptions, programDir));
    }
}

void BlockCsvFile::addRecorded(double seconds, std::span<const RecordedValue> values) {
    append(csv_.sample(seconds, values));
}

void BlockCsvFile::finish() {
    std::string error;
    // A failed close throws before finished_ is set, so the destructor removes the file.
    if (!file_->close()) throw CommandFailure(ExitCannotWrite, file_->error());
    if (!moveFileReplacing(file_->path(), target_, error)) {
        // Nothing read is lost: the complete file stays under its own name.
        finished_ = true;
        throw CommandFailure(ExitCannotWrite, error + "\nOdczytane wartości pozostały w pliku:\n" +
                                                  file_->path().string());
    }
    finished_ = true;
}

void BlockCsvFile::append(const std::string& text) {
    if (!file_->append(text)) throw CommandFailure(ExitCannotWrite, file_->error());
}

}  // namespace hd::cli
