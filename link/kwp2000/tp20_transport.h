#pragma once
// KWP2000 on CAN through VW TP2.0. The interface only moves single frames
// (command 0x0E out, report 0xF1 in), so the whole transport runs here: the
// tester asks the unit for a channel on the broadcast identifier, the two sides
// agree timing parameters, and then KWP2000 service bytes travel in numbered
// frames of up to seven payload bytes with acknowledgements. DTR stays inactive
// for the whole CAN session: every byte to the interface is a command packet.
//
// Requests are handed in, and answers handed back, in the KWP2000 message
// layout, so the services do not depend on the line.

#include <cstdint>
#include <optional>

#include "link/port/link_port.h"
#include "record/can_frame.h"
#include "record/diag_session.h"
#include "record/kwp2000_message.h"

namespace hd {

// The pause before the first frame of a message (on top of the service's extra
// lead) and before an acknowledgement, and the interval between the frames of
// an answer that we ask the unit for (T3, a timing byte: 5 ms).
constexpr int64_t kTpFirstFrameLeadMs = 20;
constexpr int64_t kTpAcknowledgeLeadMs = 2;
constexpr uint8_t kTpAnswerFrameInterval = 0x32;

// Where a unit is reached: the channel set-up identifier, the identifier we
// ask the unit to send on, and its TP2.0 logical address. All zero for an
// address outside the tables (a set-up frame still goes out on identifier 0).
struct Tp20Addresses {
    uint32_t setupIdentifier = 0;
    uint32_t receiveIdentifier = 0;
    uint8_t destination = 0;
};
Tp20Addresses tp20Addresses(uint8_t controlUnitAddress);

// A TP2.0 timing parameter in milliseconds: the low 6 bits count units given by
// bits 7..6: 0.1 ms, 1 ms, 10 ms or 100 ms.
uint32_t decodeTimingByte(uint8_t timing);

// The CAN branch of the connection: line set-up 0xFF, DTR inactive, channel
// set-up and parameters. 4 (KWP2000 on CAN) or 0, also kept in
// session.connectResult.
int connectCan(LinkPort& port, DiagSession& session);

// Waits `leadMs` (when not 0) and hands the frame to the interface. 0 or -1.
int sendCanFrame(LinkPort& port, const CanFrame& frame, int64_t leadMs);

// The next CAN frame report within the time-out, also kept in
// session.canChannel.lastReceivedFrame. Nothing when no report came, its
// checksum is wrong, it is another report, or its count is above 8 or above
// what the report holds.
std::optional<CanFrame> receiveCanFrame(LinkPort& port, DiagSession& session, int64_t timeoutMs);

// Asks the unit for a channel: 0 open (the transmit identifier is stored),
// 1 refused, 2 invalid transmit identifier, -2 not sent, -3 no answer within
// 1000 ms. Frames on other identifiers are skipped.
int openChannel(LinkPort& port, DiagSession& session, uint8_t controlUnitAddress);

// Agrees the timing parameters: 0 (the unit's block size and not-ready wait
// are stored), 1 not a parameter answer, -2, -3 as openChannel.
int setChannelParameters(LinkPort& port, DiagSession& session);

// The channel keep-alive, after session.canSendDelay ms: 0 answered, 1 answered
// otherwise, -2 not sent, -3 no answer within 5000 ms.
int channelTest(LinkPort& port, DiagSession& session);
// channelTest `count` times; 0, or the first result that is not 0.
int channelTestTimes(LinkPort& port, DiagSession& session, int count);

// Sends the message's data in frames and waits for the unit's acknowledgements:
// 0 acknowledged, 2 the unit disconnected, -2 a frame not sent, -3 no
// acknowledgement after three sends or three not-ready answers (a disconnect
// is then sent).
int sendTpMessage(LinkPort& port, DiagSession& session, const KwpMessage& message,
                  int64_t extraLeadMs);

// Receives the answer to a request into session.kwpAnswers: slot 0 first; an
// answer split into several messages fills the slots in order, byte 1 0x80 on
// all but the last (0x00). Response-pending messages are acknowledged and
// waited through. 0 positive, 1 negative, 2 the unit disconnected, 3 the unit
// broke off, -2 an answer frame not sent, -3 no valid answer.
int receiveTpMessages(LinkPort& port, DiagSession& session, uint8_t positiveResponse);

}  // namespace hd
