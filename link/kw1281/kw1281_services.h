#pragma once
// The diagnostic services of a KW1281 unit. Each sends one request block (the
// first identification sends none: the unit is already talking), reads the
// unit's answer blocks, stores what it learned in the session record and
// returns a result code for the session thread:
//   0   positive answer
//   1   the unit refused (title 0x0A) or answered without the expected content
//   2, 3, 0x80  further outcomes named per service
//   -2  the request block could not be sent; -3 no valid answer block.
// A negative result means the link is lost: there is no resynchronisation.

#include "link/kw1281/kw1281_transport.h"
#include "link/port/link_port.h"
#include "record/diag_session.h"

namespace hd {

// Result codes beyond 0 and 1.
namespace kw1281_result {
constexpr int Refused = 1;
constexpr int UnexpectedAnswer = 2;       // measuring block, readiness, output test
constexpr int HeaderReceived = 3;         // measuring block: ask for the group again
constexpr int TestsEnded = 3;             // output tests: the unit ended the communication
constexpr int MoreIdentification = 0x80;  // identification: read the extended one next
constexpr int NotSent = -2;
constexpr int NoAnswer = -3;
}  // namespace kw1281_result

// 80: the identification blocks the unit sends right after connecting.
int kw1281ReadIdentification(LinkPort& port, DiagSession& session);
// 98: asks for the identification again, then reads it as 80.
int kw1281ReadIdentificationAgain(LinkPort& port, DiagSession& session);
// 81: extended identification texts into identification.extraLines.
int kw1281ReadExtendedIdentification(LinkPort& port, DiagSession& session);
// 82, 86, 90: one acknowledge exchange.
int kw1281KeepAlive(LinkPort& port, DiagSession& session);
// 83: up to 20 fault codes with their status bytes.
int kw1281ReadFaultCodes(LinkPort& port, DiagSession& session);
// 84: clears the fault memory.
int kw1281ClearFaultCodes(LinkPort& port, DiagSession& session);
// 85 and 89: the group in blockRequest[1] into blockValues.
int kw1281ReadMeasuringBlock(LinkPort& port, DiagSession& session);
int kw1281ReadBasicSetting(LinkPort& port, DiagSession& session);
// 87: the readiness code from measuring block 100.
int kw1281ReadReadiness(LinkPort& port, DiagSession& session);
// 88: logs in with loginCode and the workshop code.
int kw1281Login(LinkPort& port, DiagSession& session);
// 91: sends codingValueInput and workshopCodeInput and reads the unit's
// verdict: 0 accepted, 1 refused (title 0x0A, or any answer but its
// identification). A unit answers a coding it accepts with its identification,
// whose first block then waits in session.kw1281Block, not yet acknowledged,
// for kw1281ReadCodingIdentification.
int kw1281WriteCoding(LinkPort& port, DiagSession& session);
// After an accepted coding: the identification that answers it, from the block
// already received on, with the results of 80.
int kw1281ReadCodingIdentification(LinkPort& port, DiagSession& session);
// 92: steps to the next output test element.
int kw1281OutputTest(LinkPort& port, DiagSession& session);
// 93, 94, 95: reads adaptationChannel, tests or saves adaptationNewValue.
int kw1281ReadAdaptation(LinkPort& port, DiagSession& session);
int kw1281TestAdaptation(LinkPort& port, DiagSession& session);
int kw1281SaveAdaptation(LinkPort& port, DiagSession& session);
// 97: the 16-bit reading of singleReadingChannel as decimal text.
int kw1281SingleReading(LinkPort& port, DiagSession& session);
// 96: tells the unit to end; nothing is read.
int kw1281EndCommunication(LinkPort& port, DiagSession& session);

// The coding block for a unit: the two-byte form when the doubled coding does
// not fit a byte, and always for a unit that reported a two-byte coding (it
// would read the one-byte form as a different coding).
Kw1281Block kw1281CodingBlock(uint16_t coding, uint16_t workshopCode, uint8_t unitCodingBytes);

}  // namespace hd
