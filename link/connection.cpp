/*
 * Connects to one control unit over the K-line or CAN and classifies the answer as a ProtocolKind.
 * connectControlUnit picks the path by line kind and records the result in the session. The K-line
 * path first stores the KWP2000 header addresses, then wakes the unit, builds the key word from
 * its two key bytes and tests it against the KWP2000 and KW1281 masks. The address table maps unit
 * addresses to the target addresses used in KWP2000 headers. setKw1281Availability fills the
 * session's availability flags for a unit that spoke KW1281.
 */
#include "link/connection.h"

#include <array>

#include "link/kline_wake_up.h"
#include "link/kwp2000/tp20_transport.h"

namespace hd {
namespace {

// How long to wait for the address complement after a KWP2000 key word; whether it arrives or not,
// the result is the same.
constexpr int64_t kAddressComplementTimeoutMs = 5000;
constexpr uint8_t kTesterAddress = 0xF1;

// One row of the address lookup: the unit's address and the target address for its KWP2000
// headers.
struct KwpTarget {
    uint8_t address;
    uint8_t target;
};

// kwpTargetAddress searches this table in order, and the first row with a matching address wins.
constexpr std::array<KwpTarget, 97> kKwpTargets{{
    {0x01, 0x10}, {0x02, 0x1A}, {0x03, 0x28}, {0x04, 0x04}, {0x05, 0xC4}, {0x06, 0xA5},
    {0x07, 0x63}, {0x08, 0x98}, {0x09, 0xA4}, {0x0B, 0x9C}, {0x0D, 0xB0}, {0x0E, 0x8B},
    {0x0F, 0x88}, {0x10, 0x45}, {0x11, 0x11}, {0x12, 0x1B}, {0x13, 0x29}, {0x14, 0x3B},
    {0x15, 0x58}, {0x16, 0x30}, {0x17, 0x61}, {0x18, 0x99}, {0x19, 0x40}, {0x1B, 0x35},
    {0x1C, 0x69}, {0x1D, 0x44}, {0x1E, 0x85}, {0x1F, 0x89}, {0x21, 0x12}, {0x22, 0x1C},
    {0x23, 0x2A}, {0x25, 0xC0}, {0x26, 0xA0}, {0x27, 0x64}, {0x28, 0x9A}, {0x29, 0x71},
    {0x2D, 0x92}, {0x2E, 0x86}, {0x2F, 0x8A}, {0x32, 0x18}, {0x34, 0x38}, {0x35, 0xC1},
    {0x36, 0xA1}, {0x37, 0x62}, {0x38, 0xAF}, {0x39, 0x72}, {0x3C, 0x6B}, {0x3D, 0xD0},
    {0x3E, 0x87}, {0x42, 0xA9}, {0x43, 0x2B}, {0x44, 0x31}, {0x45, 0xC2}, {0x46, 0xA2},
    {0x47, 0x81}, {0x48, 0xA8}, {0x49, 0x73}, {0x4C, 0x3C}, {0x4D, 0x8C}, {0x4E, 0x65},
    {0x4F, 0xB1}, {0x52, 0xAA}, {0x53, 0x2C}, {0x54, 0x39}, {0x55, 0x70}, {0x56, 0x80},
    {0x57, 0x82}, {0x59, 0xC3}, {0x5C, 0x6C}, {0x5D, 0x93}, {0x5E, 0x66}, {0x5F, 0x8D},
    {0x61, 0x42}, {0x62, 0xAB}, {0x63, 0xAD}, {0x64, 0x20}, {0x65, 0x3A}, {0x66, 0xA3},
    {0x67, 0x83}, {0x68, 0xA6}, {0x69, 0x41}, {0x6C, 0x6A}, {0x6D, 0xB2}, {0x6E, 0x68},
    {0x6F, 0xB3}, {0x71, 0x43}, {0x72, 0xAC}, {0x73, 0xAE}, {0x74, 0x34}, {0x75, 0x90},
    {0x76, 0x60}, {0x77, 0x91}, {0x78, 0xA7}, {0x7D, 0x9B}, {0x7E, 0x10}, {0x7F, 0x8C},
}};

// The header addresses are stored before the wake-up, so the session holds them even when the unit
// does not answer.
int connectKLine(LinkPort& port, DiagSession& session) {
    session.kwpTargetAddress = kwpTargetAddress(session.controlUnitAddress);
    session.kwpSourceAddress = kTesterAddress;
    const auto keyBytes = wakeUpKLineUnit(port, session.controlUnitAddress);
    if (!keyBytes) return static_cast<int>(ProtocolKind::NoAnswer);
    // The second key byte goes in the high half: key bytes 0x01 then 0x8A give 0x8A01.
    session.keyword = static_cast<uint16_t>((*keyBytes)[1] << 8 | (*keyBytes)[0]);

    if (isKwp2000KeyWord(session.keyword)) {
        // The unit confirms with the complement of its address; the connection
        // stands whether or not it comes.
        port.readByte(kAddressComplementTimeoutMs);
        return static_cast<int>(ProtocolKind::Kwp2000KLine);
    }
    // A KW1281 unit now starts sending its identification blocks by itself.
    return static_cast<int>(isKw1281KeyWord(session.keyword) ? ProtocolKind::Kw1281
                                                             : ProtocolKind::UnknownKeyWord);
}

}  // namespace

// Only the bits in kKwp2000KeyWordMask take part in the comparison.
bool isKwp2000KeyWord(uint16_t keyWord) {
    return (keyWord & DiagSession::kKwp2000KeyWordMask) == 0x0F29;
}

// Three values are accepted after masking; a key word that matches neither family makes
// connectKLine report UnknownKeyWord.
bool isKw1281KeyWord(uint16_t keyWord) {
    const uint16_t masked = keyWord & DiagSession::kKw1281KeyWordMask;
    return masked == 0x0A01 || masked == 0x0B01 || masked == 0x0501;
}

// An address that is not in the table also gets 0x00.
uint8_t kwpTargetAddress(uint8_t address) {
    for (const KwpTarget& entry : kKwpTargets)
        if (entry.address == address) return entry.target;
    return 0x00;
}

// The result is reset to NoAnswer before the attempt, so a lineKind other than Can or KLine
// returns NoAnswer and leaves NoAnswer in the session.
int connectControlUnit(LinkPort& port, DiagSession& session, uint8_t lineKind) {
    session.connectResult = static_cast<uint8_t>(ProtocolKind::NoAnswer);
    int result = static_cast<int>(ProtocolKind::NoAnswer);
    switch (lineKind) {
        case line_kind::KLine:
            result = connectKLine(port, session);
            break;
        case line_kind::Can:
            result = connectCan(port, session);
            break;
        default:
            break;  // any other kind leaves the link untouched
    }
    session.connectResult = static_cast<uint8_t>(result);
    return result;
}

// Every flag is overwritten with store(), so nothing from an earlier connection survives: nine are
// set to 1 and three to 0.
void setKw1281Availability(DiagSession& session) {
    AvailabilityFlags& a = session.available;
    for (auto* flag :
         {&a.hasBasicSetting, &a.hasOutputTests, &a.hasAdaptation, &a.hasCoding, &a.hasLogin,
          &a.hasFaultCodes, &a.hasSingleReading, &a.hasMeasuringBlocks, &a.hasIdentification})
        flag->store(1);
    for (auto* flag :
         {&a.hasSelectiveOutputTests, &a.hasExtendedIdentification, &a.hasLongAdaptation})
        flag->store(0);
    const uint8_t address = session.controlUnitAddress;
    // Readiness is offered only on these four addresses.
    const bool engine = address == 0x01 || address == 0x11 || address == 0x21 || address == 0x31;
    a.hasReadiness = engine ? 1 : 0;
    session.obdCodeFormat = 0;
}

}  // namespace hd
