/*
 * Writes one recording to two temporary files at once, the .prm6 line form and the CsvRecording
 * table, and ends it by moving one of them into place. Each sample builds one text for each form,
 * and write appends both texts or neither. beginBlock marks the next sample as the one that opens
 * a section in both forms. saveAs or discard ends the recording, and the destructor discards a
 * recording that was never ended.
 */
#include "recording/block_recording.h"

namespace hd {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void appendLine(std::string& out, std::string_view line) {
    out += oneLine(line);
    out += kLineEnd;
}

}  // namespace

std::unique_ptr<BlockRecording> BlockRecording::start(const std::filesystem::path& folder,
                                                      const RecordingHeader& header,
                                                      std::string& error) {
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) {
        error = "Nie udało się utworzyć folderu:\n" + folder.string() + "\n(" +
                fileErrorReason(folderError.value()) + ")";
        return nullptr;
    }
    auto prm6 = RecordingFile::create(folder / kRecordingFileName, error);
    auto csv = prm6 ? RecordingFile::create(folder / kCsvRecordingFileName, error) : nullptr;
    std::string title;
    appendLine(title, recordingTitle(header));
    if (csv && prm6->append(title) && csv->append(CsvRecording::title(header)))
        return std::unique_ptr<BlockRecording>(new BlockRecording(std::move(prm6), std::move(csv)));
    for (const auto* file : {prm6.get(), csv.get()}) {
        if (!file) continue;
        if (file->failed()) error = file->error();
        // This overload of remove takes an error_code and does not throw. A file that cannot be
        // removed is left in place, and the message already in `error` stays.
        std::filesystem::remove(file->path(), folderError);
    }
    return nullptr;
}

BlockRecording::~BlockRecording() {
    if (!ended_) discard();
}

void BlockRecording::beginBlock(int blockNumber) {
    block_ = blockNumber;
    newBlock_ = true;
    csvText_.beginBlock(blockNumber);
}

std::string BlockRecording::sectionLines(size_t valueCount) {
    std::string lines;
    // Only the first sample after beginBlock gets these lines, so the count written is the value
    // count of that sample.
    if (!newBlock_) return lines;
    appendLine(lines, "Begin");
    appendLine(lines, std::to_string(valueCount));
    appendLine(lines, std::to_string(block_));
    newBlock_ = false;
    return lines;
}

bool BlockRecording::addSample(double secondsFromStart, std::span<const RecordedValue> values) {
    if (failed() || ended_) return false;
    std::string lines = sectionLines(values.size());
    for (const RecordedValue& value : values) {
        appendLine(lines, std::to_string(value.formulaType));
        appendLine(lines, value.text);
        appendLine(lines, value.unit);
        appendLine(lines, value.description);
        lines += kLineEnd;
    }
    return write(lines, csvText_.sample(secondsFromStart, values));
}

bool BlockRecording::addRawSample(double secondsFromStart, std::span<const std::string> values) {
    if (failed() || ended_) return false;
    std::string lines = sectionLines(values.size());
    for (const std::string& value : values) {
        appendLine(lines, value);
        lines += kLineEnd;
    }
    return write(lines, csvText_.rawSample(secondsFromStart, values));
}

bool BlockRecording::write(const std::string& prm6Text, const std::string& csvText) {
    // The size before this sample lets a failed CSV append take back the .prm6 text already added.
    // When the .prm6 append itself fails, RecordingFile has already cut it back, and the CSV
    // append is never tried.
    const off_t prm6Size = prm6_->size();
    if (prm6_->append(prm6Text) && csv_->append(csvText)) return true;
    // Both forms keep the same samples.
    prm6_->cutTo(prm6Size);
    // The message comes from the file that failed: the .prm6 file when its append failed,
    // otherwise the CSV file.
    error_ = (prm6_->failed() ? prm6_ : csv_)->error() + "\nZapis parametrów został zatrzymany.";
    return false;
}

bool BlockRecording::saveAs(const std::filesystem::path& target, RecordingFormat format,
                            std::string& error) {
    if (ended_) {
        error = "Zapis parametrów został już zakończony.";
        return false;
    }
    RecordingFile& chosen = format == RecordingFormat::Prm6 ? *prm6_ : *csv_;
    RecordingFile& other = format == RecordingFormat::Prm6 ? *csv_ : *prm6_;
    other.close();
    if (!chosen.close()) {
        error = chosen.error();
        return false;
    }
    std::error_code missing;
    if (!std::filesystem::exists(chosen.path(), missing)) {
        error = fileWriteMessage(chosen.path(), "plik został usunięty");
        return false;
    }
    if (!moveFileReplacing(chosen.path(), target, error)) return false;
    // Unless the user chose the other temporary file's own name.
    std::error_code ignored;
    if (!std::filesystem::equivalent(other.path(), target, ignored)) other.remove();
    // ended_ is set only on success, so a failed move leaves both files for another saveAs or for
    // discard.
    ended_ = true;
    return true;
}

void BlockRecording::discard() {
    if (ended_) return;
    ended_ = true;
    prm6_->remove();
    csv_->remove();
}

}  // namespace hd
