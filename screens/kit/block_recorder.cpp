/*
 * Keeps the one recording of the block screens, reached through `blockRecorder()`. `start` creates
 * the `BlockRecording` in the recordings folder and opens its first block. Each sample is stamped
 * with the seconds since `start`. `stop`, or a write that fails, takes the recording out before
 * any dialog opens. `offerSave` then asks for a name until the recording is saved or the dialog is
 * cancelled. `showState_` is called whenever a recording starts or is taken.
 */
#include "screens/kit/block_recorder.h"

#include "config/file_locations.h"
#include "shell/file_dialog.h"
#include "shell/message_box.h"

namespace hd {
namespace {

constexpr std::string_view kRecordingsFolder = "Parametry";

void showError(const std::string& text) {
    showMessage(kMessageCaption, QString::fromStdString(text), QMessageBox::Critical);
}

}  // namespace

// A function-local static, created on the first call and shared by every caller.
BlockRecorder& blockRecorder() {
    static BlockRecorder recorder;
    return recorder;
}

bool BlockRecorder::start(const RecordingHeader& header, int blockNumber) {
    std::string error;
    recording_ =
        BlockRecording::start(fileLocations().writableFile(kRecordingsFolder), header, error);
    if (!recording_) {
        showError(error);
        return false;
    }
    // The clock starts here, so the first sample is stamped near 0 s.
    started_ = std::chrono::steady_clock::now();
    recording_->beginBlock(blockNumber);
    // Called after `recording_` is set, so the screens see `active()` as true.
    if (showState_) showState_();
    return true;
}

void BlockRecorder::beginBlock(int blockNumber) {
    if (recording_) recording_->beginBlock(blockNumber);
}

void BlockRecorder::addSample(std::span<const RecordedValue> values) {
    // Samples that come while no recording is running are dropped; a write that fails stops the
    // recording.
    if (recording_ && !recording_->addSample(secondsFromStart(), values)) stopAfterFailedWrite();
}

void BlockRecorder::addRawSample(std::span<const std::string> values) {
    if (recording_ && !recording_->addRawSample(secondsFromStart(), values)) stopAfterFailedWrite();
}

std::unique_ptr<BlockRecording> BlockRecorder::takeRecording() {
    // Moving it out first makes `active()` false and drops later samples while the dialog is open.
    std::unique_ptr<BlockRecording> recording = std::move(recording_);
    if (recording && showState_) showState_();
    return recording;
}

void BlockRecorder::stop() {
    if (const auto recording = takeRecording()) offerSave(*recording);
}

// Only reached from the add methods once `recording_` has been checked, so `recording` is not null
// here.
void BlockRecorder::stopAfterFailedWrite() {
    const auto recording = takeRecording();
    showError(recording->error());
    offerSave(*recording);
}

void BlockRecorder::discard() {
    // Cleared before the reset, so no screen is updated.
    showState_ = nullptr;  // the screens are going
    recording_.reset();
}

void BlockRecorder::offerSave(BlockRecording& recording) {
    const FileDialogRequest request{
        .kind = FileDialogRequest::Kind::Save,
        .title = QStringLiteral("Zapisz parametry"),
        .folder = QString::fromStdString(fileLocations().writableFile(kRecordingsFolder)),
        .filter = QStringLiteral("parametry (*.prm6);;CSV (*.csv)"),
        .defaultSuffix = QStringLiteral("prm6"),
    };
    // Until it is saved, or the user gives up: a name that cannot be written
    // is said, and another may be chosen.
    for (;;) {
        const QString target = chooseFile(request);
        // A cancelled dialog discards the recording.
        if (target.isEmpty()) {
            recording.discard();
            return;
        }
        // The test ignores case, so "a.CSV" saves as CSV; any other name, with or without an
        // extension, saves as Prm6.
        const RecordingFormat format = target.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
                                           ? RecordingFormat::Csv
                                           : RecordingFormat::Prm6;
        std::string error;
        if (recording.saveAs(target.toStdString(), format, error)) return;
        showError(error);
    }
}

double BlockRecorder::secondsFromStart() const {
    // `duration<double>` keeps fractions: 1500 ms since start gives 1.5.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

}  // namespace hd
