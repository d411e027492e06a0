#pragma once
// The recording of the measuring-block screens ("Zapisuj"): one at a time,
// shared by both screens, written to "parametry.$$$" in "Parametry" as the
// answers come, and saved under a name and in a form the user chooses when it
// stops. A write that fails stops it with its message and offers to save
// what was written.

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "recording/block_recording.h"

namespace hd {

class BlockRecorder {
public:
    // recordingActive
    bool active() const { return recording_ != nullptr; }
    // Shows the state on the screens; called whenever a recording starts or
    // stops, before any message or dialog.
    void setStateShown(std::function<void()> show) { showState_ = std::move(show); }

    // Starts a recording whose first section is block `blockNumber`. False,
    // after the message, when it cannot be started.
    bool start(const RecordingHeader& header, int blockNumber);
    // The next sample opens a new section.
    void beginBlock(int blockNumber);
    // One answer of the 4-field screen, or of the 10-field one.
    void addSample(std::span<const RecordedValue> values);
    void addRawSample(std::span<const std::string> values);
    // Stops and asks where to save; a cancelled dialog leaves no file behind.
    void stop();
    // Ends without asking and leaves the screens alone: the program ends.
    void discard();

private:
    // Takes the recording out of the screens' hands: no sample reaches it while
    // a message or the dialog is open.
    std::unique_ptr<BlockRecording> takeRecording();
    void stopAfterFailedWrite();
    static void offerSave(BlockRecording& recording);
    double secondsFromStart() const;

    std::unique_ptr<BlockRecording> recording_;
    std::chrono::steady_clock::time_point started_;
    std::function<void()> showState_;
};

// The recorder of the block screens.
BlockRecorder& blockRecorder();

}  // namespace hd
