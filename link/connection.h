#pragma once
// Bringing up the link to one control unit. On the K-line the interface sends
// the unit's address at 5 baud; the unit answers with the sync byte 0x55 and two
// key bytes, which tell its protocol family, and waits for the complement of the
// second key byte. On CAN a TP2.0 channel is opened instead.

#include <cstdint>

#include "link/kline_wake_up.h"
#include "link/port/link_port.h"
#include "record/diag_session.h"

namespace hd {

// Line kinds the screens choose per attempt.
namespace line_kind {
constexpr uint8_t Can = 0;
constexpr uint8_t KLine = 1;
}  // namespace line_kind

// Connects to session.controlUnitAddress over the given line kind and returns the
// connection result (a ProtocolKind value, 0..4), also kept in session.connectResult.
// The key word and the KWP2000 header addresses are stored as well.
int connectControlUnit(LinkPort& port, DiagSession& session, uint8_t lineKind);

// Key word: second key byte in the high half, first key byte in the low half.
bool isKwp2000KeyWord(uint16_t keyWord);
bool isKw1281KeyWord(uint16_t keyWord);

// The physical address of a unit in KWP2000 headers; 0x00 for an address
// without one.
uint8_t kwpTargetAddress(uint8_t address);

// What a KW1281 unit offers: everything but the KWP2000-only functions;
// readiness only on the engine addresses.
void setKw1281Availability(DiagSession& session);

}  // namespace hd
