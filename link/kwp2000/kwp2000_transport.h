#pragma once
// KWP2000 (ISO 14230) on the K-line, after a 5-baud initialisation that ended
// with KWP2000 key bytes. The tester sends a request message, the unit answers
// with one; a checksum closes each message and no byte is acknowledged. The
// interface relays the bytes, so each byte we send comes back as an echo.

#include <cstdint>

#include "link/port/link_port.h"
#include "record/diag_session.h"
#include "record/kwp2000_message.h"

namespace hd {

// Every request leaves this long after the previous message ended, and its
// bytes after the first at least this far apart (P4).
constexpr int64_t kKwpRequestLeadMs = 150;
constexpr int64_t kKwpInterByteMs = 4;

// Fills the addresses (session.kwpTargetAddress, session.kwpSourceAddress) and
// the checksum, waits `leadMs`, then writes the bytes with their echoes, 4 ms
// apart. 0, or -1 when a byte is not written or its echo is missing.
int sendMessage(LinkPort& port, DiagSession& session, KwpMessage& message, int64_t leadMs);

// Receives the answer into session.kwpAnswers[0], waiting again after each
// response-pending answer. False when no valid message came: nothing within
// 5000 ms, the rest not within 3500 ms, a wrong checksum, or a format byte with
// a zero length (the separate length byte is not supported). Addresses are not
// checked.
bool receiveMessage(LinkPort& port, DiagSession& session);

// Tester present (3E): 0 answered 7E, 1 answered otherwise, -2 not sent, -3 no
// valid answer.
int testerPresent(LinkPort& port, DiagSession& session);
// testerPresent `count` times; 0, or the first result that is not 0.
int testerPresentTimes(LinkPort& port, DiagSession& session, int count);

}  // namespace hd
