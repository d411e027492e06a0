// ISO-TP framing, the receiver and the sender, on given protocol times.
#include <gtest/gtest.h>

#include <numeric>

#include "link/isotp/isotp_frames.h"
#include "link/isotp/isotp_receiver.h"
#include "link/isotp/isotp_sender.h"

namespace hd::isotp {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Bytes = std::vector<uint8_t>;

// The unit answers on 0x7E8, and obdReceiver maps it to 0x7E0 for flow control; kOtherUnit is a
// second answering unit in the same range.
constexpr uint32_t kUnit = 0x7E8;
constexpr uint32_t kOtherUnit = 0x7E9;
constexpr uint32_t kToUnit = 0x7E0;

// Builds a frame whose count is the number of given bytes, with no padding; a test can therefore
// hand the receiver short or empty frames.
CanFrame frame(uint32_t identifier, Bytes data) {
    CanFrame f{identifier, static_cast<uint8_t>(data.size()), {}};
    std::copy(data.begin(), data.end(), f.data.begin());
    return f;
}

// Keeps only the first count bytes, so the padding of built frames shows in comparisons.
Bytes dataOf(const CanFrame& f) {
    return {f.data.begin(), f.data.begin() + f.count};
}

// 0x10, 0x11, ... so a misplaced byte shows by its value; beyond 240 bytes the values wrap through
// 0x00.
Bytes counting(size_t length) {
    Bytes bytes(length);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0x10});
    return bytes;
}

// The mapping accepts 0x7E8 to 0x7EF and answers 8 lower, e.g. 0x7EA to 0x7E2; any other
// identifier gives nullopt, and the receiver ignores that sender.
ReceiverSetup obdReceiver(uint8_t blockSize = 0) {
    return {[](uint32_t source) -> std::optional<uint32_t> {
                if (source < 0x7E8 || source > 0x7EF) return std::nullopt;
                return source - 8;
            },
            blockSize, 0};
}

// Unused bytes are padded with 0xAA. The first frame puts the 12-bit length in the low nibble of
// byte 0 and in byte 1: 20 gives 10 14 and 4095 gives 1F FF. Consecutive frames carry 0x20 plus
// the sequence number mod 16, so 16 gives 0x20. Flow control is 0x30 plus the status, then block
// size and separation code.
TEST(IsoTpFrames, AreBuiltPaddedToEightBytes) {
    const Bytes message = counting(20);
    const struct {
        const char* name;
        CanFrame built;
        Bytes expected;
    } cases[] = {
        {"single",
         singleFrame(kToUnit, Bytes{0x01, 0x00}),
         {0x02, 0x01, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"single full",
         singleFrame(kToUnit, counting(7)),
         {0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}},
        {"first", firstFrame(kToUnit, message), {0x10, 0x14, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15}},
        {"first of 4095",
         firstFrame(kToUnit, counting(4095)),
         {0x1F, 0xFF, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15}},
        {"consecutive, last short",
         consecutiveFrame(kToUnit, 2, Bytes{0x01, 0x02}),
         {0x22, 0x01, 0x02, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"sequence 16 wraps to 0",
         consecutiveFrame(kToUnit, 16, counting(7)),
         {0x20, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}},
        {"flow control",
         flowControlFrame(kToUnit, {FlowStatus::Wait, 4, 0xF3}),
         {0x31, 0x04, 0xF3, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.built.identifier, kToUnit) << c.name;
        EXPECT_EQ(dataOf(c.built), c.expected) << c.name;
    }
}

// Rejected: a single frame of length 0 or longer than its data; a first frame under 8 bytes; a
// first frame announcing 7 bytes or fewer, which a single frame carries; a flow control under 3
// bytes; frame types 4 and F.
TEST(IsoTpFrames, ParseRejectsControlInformationThatMakesNoSense) {
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"single of length 0", {0x00, 0xAA, 0xAA}},
        {"single longer than the frame", {0x05, 0x41, 0x00}},
        {"first frame shorter than 8 bytes", {0x10, 0x14, 0x49, 0x02, 0x01}},
        {"first frame announcing 7 bytes", {0x10, 0x07, 1, 2, 3, 4, 5, 6}},
        {"first frame of length 0 (the escape for longer messages)",
         {0x10, 0x00, 1, 2, 3, 4, 5, 6}},
        {"flow control of 2 bytes", {0x30, 0x00}},
        {"frame type 4", {0x41, 0x00, 0x00}},
        {"frame type F", {0xF0, 0x00, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parseFrame(frame(kUnit, c.data))) << c.name;
}

// 0x00 to 0x7F are milliseconds, 0xF1 to 0xF9 are 100 to 900 microseconds, and every other code
// falls back to 127 ms.
TEST(IsoTpFrames, SeparationTimeCodes) {
    const struct {
        uint8_t code;
        ProtocolDuration expected;
    } cases[] = {
        {0x00, milliseconds(0)},
        {0x0A, milliseconds(10)},
        {0x7F, milliseconds(127)},
        {0xF1, microseconds(100)},
        {0xF9, microseconds(900)},
        // Reserved: the longest time.
        {0x80, milliseconds(127)},
        {0xF0, milliseconds(127)},
        {0xFA, milliseconds(127)},
        {0xFF, milliseconds(127)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(separationTime(c.code), c.expected) << int(c.code);
}

// A sender and a receiver joined directly; the times are those the frames go at.
struct Delivered {
    std::vector<ReceivedMessage> messages;
    std::vector<ReceiveProblem> problems;
    std::vector<CanFrame> sent;  // by the sender, in order
    std::vector<CanFrame> flowControls;
    std::optional<SendFault> fault;
};

// Runs one message through on a virtual clock: now advances to the sender's wake time before each
// frame, so separation times are kept; every flow control the receiver emits goes straight back to
// the sender at the same time.
Delivered sendThrough(const Bytes& message, uint8_t blockSize = 0) {
    Receiver receiver(obdReceiver(blockSize));
    // The sender sends on kUnit and listens on kToUnit, matching the identifier that obdReceiver
    // maps kUnit to.
    Sender sender({kUnit, kToUnit, {}}, message, ProtocolDuration{});
    Delivered result;
    ProtocolDuration now{};
    while (sender.state() == SendState::Sending) {
        now = std::max(now, sender.wakeAt());
        const auto next = sender.nextFrame(now);
        // nextFrame gives nothing when the sender waits for a flow control that never came, and
        // the loop would otherwise spin.
        if (!next) break;
        result.sent.push_back(*next);
        ReceiverOutput out = receiver.take(*next, now);
        for (auto& m : out.messages)
            result.messages.push_back(m);
        for (auto& p : out.problems)
            result.problems.push_back(p);
        for (const CanFrame& flowControl : out.flowControls) {
            result.flowControls.push_back(flowControl);
            sender.take(flowControl, now);
        }
    }
    result.fault = sender.fault();
    return result;
}

TEST(IsoTpTransfer, MessagesOfEverySizeArriveWhole) {
    // 1 and 7: single frames; 8: the smallest multi-frame; 20: three consecutive
    // frames; 4095: 585 of them, the sequence number wrapping 15 -> 0 many times.
    for (const size_t length : {1u, 7u, 8u, 20u, 4095u}) {
        for (const uint8_t blockSize : {0, 3}) {
            const Bytes message = counting(length);
            const Delivered d = sendThrough(message, blockSize);
            ASSERT_EQ(d.messages.size(), 1u) << length;
            EXPECT_EQ(d.messages[0], (ReceivedMessage{kUnit, message})) << length;
            EXPECT_TRUE(d.problems.empty());
            EXPECT_FALSE(d.fault);
            // One frame up to 7 bytes; otherwise the first frame plus the remaining bytes in
            // consecutive frames of 7, rounded up by the + 6 (4095 gives 585).
            const size_t frames = length <= 7 ? 1 : 1 + (length - kFirstFramePayload + 6) / 7;
            EXPECT_EQ(d.sent.size(), frames) << length;
            // One flow control after the first frame, then one after each full block that is not
            // the last consecutive frame; e.g. 585 consecutive frames with block size 3 give 1 +
            // 584 / 3 = 195.
            const size_t flowControls =
                length <= 7 ? 0 : 1 + (blockSize ? (frames - 2) / blockSize : 0);
            EXPECT_EQ(d.flowControls.size(), flowControls) << length << " bs " << int(blockSize);
        }
    }
    const Delivered longOne = sendThrough(counting(4095));
    // sent[0] is the first frame, so sent[15] carries sequence 15 and sent[16] wraps to 0.
    EXPECT_EQ(longOne.sent[15].data[0], 0x2F);
    EXPECT_EQ(longOne.sent[16].data[0], 0x20);
    EXPECT_EQ(longOne.sent[17].data[0], 0x21);
}

// 0x7EA maps to 0x7E2, and the flow control is ContinueToSend with block size 0 and separation 0.
TEST(IsoTpReceiver, SendsItsFlowControlToTheMappedIdentifier) {
    Receiver receiver(obdReceiver());
    const ReceiverOutput out =
        receiver.take(frame(0x7EA, {0x10, 0x14, 0x49, 0x02, 0x01, 0x57, 0x56, 0x57}), {});
    ASSERT_EQ(out.flowControls.size(), 1u);
    EXPECT_EQ(out.flowControls[0].identifier, 0x7E2u);
    EXPECT_EQ(dataOf(out.flowControls[0]), (Bytes{0x30, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(IsoTpReceiver, IgnoresOtherIdentifiersAndKeepsSendersApart) {
    Receiver receiver(obdReceiver());
    ProtocolDuration now{};
    std::vector<ReceivedMessage> messages;
    std::vector<ReceiveProblem> problems;
    auto take = [&](uint32_t id, Bytes data) {
        now += milliseconds(1);
        ReceiverOutput out = receiver.take(frame(id, data), now);
        for (auto& m : out.messages)
            messages.push_back(m);
        for (auto& p : out.problems)
            problems.push_back(p);
    };
    take(kUnit, {0x10, 0x0A, 1, 2, 3, 4, 5, 6});
    // 0x7DF and 0x123 fall outside the mapping, so their consecutive frames neither disturb
    // kUnit's message nor raise problems.
    take(0x7DF, {0x21, 0xEE, 0xEE, 0xEE, 0xEE});              // the tester's own identifier
    take(0x123, {0x21, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});  // a stranger
    take(kOtherUnit, {0x10, 0x09, 9, 8, 7, 6, 5, 4});         // another unit starts
    // A single frame in the middle of kOtherUnit's multi-frame message drops it with a problem but
    // is itself delivered, so kOtherUnit's message comes first.
    take(kOtherUnit, {0x02, 0x41, 0x00});                     // ...and gives it up
    // Completes the 10 bytes announced: 6 from the first frame, 4 here, with the padding ignored.
    take(kUnit, {0x21, 7, 8, 9, 10, 0xAA, 0xAA, 0xAA});
    EXPECT_EQ(problems,
              (std::vector<ReceiveProblem>{{kOtherUnit, ReceiveFault::MissingConsecutiveFrame}}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], (ReceivedMessage{kOtherUnit, {0x41, 0x00}}));
    EXPECT_EQ(messages[1], (ReceivedMessage{kUnit, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}));
}

// Every case starts from a 20-byte first frame. The next consecutive frame must carry sequence 1,
// so 2, a repeat, or 0 are wrong. A frame with fewer bytes than the rest of the message is
// malformed. A second first frame replaces the first.
TEST(IsoTpReceiver, AbortsAMessageThatGoesWrong) {
    const Bytes first{0x10, 0x14, 1, 2, 3, 4, 5, 6};
    const Bytes second{0x21, 7, 8, 9, 10, 11, 12, 13};
    const struct {
        const char* name;
        std::vector<Bytes> after;  // frames after the first frame
        ReceiveFault fault;
    } cases[] = {
        {"sequence number skipped",
         {{0x22, 7, 8, 9, 10, 11, 12, 13}},
         ReceiveFault::WrongSequenceNumber},
        {"consecutive frame repeated", {second, second}, ReceiveFault::WrongSequenceNumber},
        {"sequence number 0 first",
         {{0x20, 7, 8, 9, 10, 11, 12, 13}},
         ReceiveFault::WrongSequenceNumber},
        {"consecutive frame too short", {second, {0x22, 14, 15}}, ReceiveFault::MalformedFrame},
        {"a new first frame", {second, first}, ReceiveFault::MissingConsecutiveFrame},
    };
    for (const auto& c : cases) {
        Receiver receiver(obdReceiver());
        receiver.take(frame(kUnit, first), {});
        std::vector<ReceiveProblem> problems;
        for (const Bytes& data : c.after) {
            for (auto& p : receiver.take(frame(kUnit, data), {}).problems)
                problems.push_back(p);
        }
        EXPECT_EQ(problems, (std::vector<ReceiveProblem>{{kUnit, c.fault}})) << c.name;
        // Whatever comes of the broken message afterwards completes nothing.
        EXPECT_TRUE(receiver.take(frame(kUnit, {0x23, 1, 2, 3, 4, 5, 6, 7}), {}).messages.empty())
            << c.name;
    }
}

TEST(IsoTpReceiver, GivesUpWhenTheNextConsecutiveFrameIsLate) {
    Receiver receiver(obdReceiver());
    EXPECT_FALSE(receiver.nextDeadline());
    receiver.take(frame(kUnit, {0x10, 0x14, 1, 2, 3, 4, 5, 6}), milliseconds(10));
    receiver.take(frame(kUnit, {0x21, 7, 8, 9, 10, 11, 12, 13}), milliseconds(500));
    // The deadline runs from the last consecutive frame (500 ms), not from the first frame, so it
    // lands at 1500 ms.
    EXPECT_EQ(receiver.nextDeadline(), milliseconds(1500));
    EXPECT_TRUE(receiver.expire(milliseconds(1499)).problems.empty());
    EXPECT_EQ(receiver.expire(milliseconds(1500)).problems,
              (std::vector<ReceiveProblem>{{kUnit, ReceiveFault::MissingConsecutiveFrame}}));
    // Expiry drops the message, so no deadline is left.
    EXPECT_FALSE(receiver.nextDeadline());
}

// Empty, a single frame of length 0, a single frame of length 8, and frame type 4 each give
// MalformedFrame for a mapped sender.
TEST(IsoTpReceiver, ReportsABrokenFrameOfAListenedSender) {
    Receiver receiver(obdReceiver());
    for (const Bytes& data :
         {Bytes{}, Bytes{0x00}, Bytes{0x08, 1, 2, 3, 4, 5, 6, 7}, Bytes{0x45}}) {
        const ReceiverOutput out = receiver.take(frame(kUnit, data), {});
        EXPECT_EQ(out.problems,
                  (std::vector<ReceiveProblem>{{kUnit, ReceiveFault::MalformedFrame}}));
        EXPECT_TRUE(out.messages.empty());
    }
    // An unmapped sender's broken frame is ignored without a problem.
    EXPECT_TRUE(receiver.take(frame(0x100, {0x45}), {}).problems.empty());
}

// A sender that has sent the first frame of 21 bytes (three consecutive
// frames to come) at time 0.
Sender afterFirstFrame() {
    // 21 bytes: 6 in the first frame, then 7, 7 and 1 in consecutive frames; this sender sends on
    // kToUnit and takes flow control from kUnit.
    Sender sender({kToUnit, kUnit, {}}, counting(21), {});
    EXPECT_TRUE(sender.nextFrame({}));
    EXPECT_EQ(sender.state(), SendState::AwaitingFlowControl);
    return sender;
}

CanFrame flowControl(FlowStatus status, uint8_t blockSize = 0, uint8_t separation = 0) {
    return flowControlFrame(kUnit, {status, blockSize, separation});
}

// The first flow control allows a block of one frame at 10 ms spacing, and the second allows
// unlimited frames at code F5, which is 500 microseconds.
TEST(IsoTpSender, FollowsTheBlockSizeAndSeparationTime) {
    Sender sender = afterFirstFrame();
    sender.take(flowControl(FlowStatus::ContinueToSend, 1, 0x0A), milliseconds(5));
    ASSERT_EQ(sender.state(), SendState::Sending);
    const auto first = sender.nextFrame(milliseconds(5));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data[0], 0x21);
    // A block of one frame: the next waits for another flow control.
    EXPECT_EQ(sender.state(), SendState::AwaitingFlowControl);
    // Awaiting flow control, the sender holds back however late it is asked.
    EXPECT_FALSE(sender.nextFrame(milliseconds(100)));
    sender.take(flowControl(FlowStatus::ContinueToSend, 0, 0xF5), milliseconds(6));
    EXPECT_TRUE(sender.nextFrame(milliseconds(6)));
    // The next frame may go only after the separation time has passed since the last one.
    EXPECT_EQ(sender.wakeAt(), milliseconds(6) + microseconds(500));
    EXPECT_FALSE(sender.nextFrame(milliseconds(6)));
    const auto last = sender.nextFrame(sender.wakeAt());
    ASSERT_TRUE(last);
    // The last frame carries the single remaining byte, 0x10 + 20 = 0x24.
    EXPECT_EQ(dataOf(*last), (Bytes{0x23, 0x24, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(sender.state(), SendState::Done);
}

// Ten waits are tolerated and an eleventh ends the message with TooManyWaits. An overflow status
// ends it as well. Status 3 is not a known flow status, so it is reported as malformed.
TEST(IsoTpSender, FlowControlCasesThatEndTheMessage) {
    const struct {
        const char* name;
        unsigned waits;
        std::optional<CanFrame> then;
        std::optional<SendFault> fault;
    } cases[] = {
        {"ten waits, then continue", 10, flowControl(FlowStatus::ContinueToSend), std::nullopt},
        {"eleven waits", 11, std::nullopt, SendFault::TooManyWaits},
        {"overflow", 0, flowControl(FlowStatus::Overflow), SendFault::Overflow},
        {"reserved status", 0, frame(kUnit, {0x33, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}),
         SendFault::MalformedFlowControl},
    };
    for (const auto& c : cases) {
        Sender sender = afterFirstFrame();
        ProtocolDuration now{};
        for (unsigned i = 0; i < c.waits; ++i) {
            // Each wait gives the unit another N_Bs.
            now += milliseconds(900);
            sender.expire(now);
            sender.take(flowControl(FlowStatus::Wait), now);
        }
        if (c.then) sender.take(*c.then, now);
        EXPECT_EQ(sender.fault(), c.fault) << c.name;
        if (!c.fault) {
            EXPECT_EQ(sender.state(), SendState::Sending) << c.name;
        }
    }
}

// A flow control from kOtherUnit and a frame from kUnit that is not a flow control are both
// ignored, so the time-out still counts from the first frame at 0 and falls at exactly kNBs.
TEST(IsoTpSender, TimesOutWithoutFlowControlAndIgnoresOtherFrames) {
    Sender sender = afterFirstFrame();
    sender.take(flowControlFrame(kOtherUnit, {FlowStatus::ContinueToSend, 0, 0}), milliseconds(1));
    sender.take(frame(kUnit, {0x03, 0x7F, 0x01, 0x78}), milliseconds(2));
    EXPECT_EQ(sender.wakeAt(), kNBs);
    sender.expire(kNBs - milliseconds(1));
    EXPECT_EQ(sender.state(), SendState::AwaitingFlowControl);
    sender.expire(kNBs);
    EXPECT_EQ(sender.fault(), SendFault::FlowControlTimeout);
}

// Length 0 leaves nothing to send, and 4096 exceeds the 12-bit length of the first frame, so the
// sender faults at construction and never yields a frame.
TEST(IsoTpSender, RefusesMessagesNoFrameCanCarry) {
    for (const size_t length : {0u, 4096u}) {
        Sender sender({kToUnit, kUnit, {}}, counting(length), {});
        EXPECT_EQ(sender.fault(), SendFault::InvalidLength);
        EXPECT_FALSE(sender.nextFrame({}));
    }
}

}  // namespace
}  // namespace hd::isotp
