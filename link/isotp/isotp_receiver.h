#pragma once
// The receiving side of ISO-TP, without input or output of its own: frames go
// in with the time they arrived, and what they complete, break or call for
// (a flow control to send) comes out. Several senders may be answering at
// once (one request to many units): each sender's message is put together on
// its own, so one may answer in the middle of another's multi-frame message.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "link/isotp/isotp_frames.h"

namespace hd::isotp {

enum class ReceiveFault : uint8_t {
    WrongSequenceNumber,      // a consecutive frame out of order (also one sent twice)
    MissingConsecutiveFrame,  // N_Cr ran out, or the sender began a new message instead
    MalformedFrame,           // control information that makes no sense
};

struct ReceivedMessage {
    uint32_t source = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const ReceivedMessage&) const = default;
};

// The message of `source` that was being received is dropped.
struct ReceiveProblem {
    uint32_t source = 0;
    ReceiveFault fault = ReceiveFault::MalformedFrame;
    bool operator==(const ReceiveProblem&) const = default;
};

struct ReceiverOutput {
    std::vector<ReceivedMessage> messages;
    std::vector<ReceiveProblem> problems;
    std::vector<CanFrame> flowControls;  // to send at once
};

struct ReceiverSetup {
    // Where the flow control for a message from `source` goes; nothing for an
    // identifier not listened to, whose frames are ignored.
    std::function<std::optional<uint32_t>(uint32_t source)> flowControlIdentifier;
    // What our flow control asks of the senders.
    uint8_t blockSize = 0;
    uint8_t separationTime = 0;
};

class Receiver {
public:
    explicit Receiver(ReceiverSetup setup) : setup_(std::move(setup)) {}

    // A frame that arrived at `now`. Flow controls are the sender's business
    // and are ignored here, as are consecutive frames of no message begun.
    ReceiverOutput take(const CanFrame& frame, ProtocolDuration now);
    // Drops, as MissingConsecutiveFrame, every message whose next
    // consecutive frame is overdue at `now`.
    ReceiverOutput expire(ProtocolDuration now);
    // The earliest time a message in progress runs out; nothing when none is.
    std::optional<ProtocolDuration> nextDeadline() const;

private:
    struct Reassembly {
        uint32_t source = 0;
        uint32_t flowControlTo = 0;
        size_t length = 0;
        std::vector<uint8_t> bytes;
        uint8_t nextSequence = 1;
        unsigned framesInBlock = 0;
        ProtocolDuration deadline{};
    };

    void startMessage(const ParsedFrame& first, uint32_t source, uint32_t flowControlTo,
                      ProtocolDuration now, ReceiverOutput& out);
    void continueMessage(const ParsedFrame& consecutive, uint32_t source, ProtocolDuration now,
                         ReceiverOutput& out);
    std::vector<Reassembly>::iterator find(uint32_t source);
    // Drops the message of `source` in progress, reporting `fault`; nothing when none is.
    void abandon(uint32_t source, ReceiveFault fault, ReceiverOutput& out);
    FlowControl ownFlowControl() const {
        return {FlowStatus::ContinueToSend, setup_.blockSize, setup_.separationTime};
    }

    ReceiverSetup setup_;
    std::vector<Reassembly> inProgress_;
};

}  // namespace hd::isotp
