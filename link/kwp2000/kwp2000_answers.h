#pragma once
// Reading KWP2000 answers into the session. Positions count the data bytes
// (the response identifier is data byte 0). A field is read only when the
// answer is long enough to hold it; otherwise it counts as absent (an empty
// text, zero bytes), so a short or broken answer never reads past its end.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/diag_session.h"
#include "record/kwp2000_message.h"

namespace hd::kwp2000 {

// The options of the extended identification, in the order of its groups.
inline constexpr std::array<uint8_t, 6> kExtendedOptions{0x86, 0x9C, 0x87, 0x91, 0x97, 0x90};
inline constexpr size_t kHardwareGroup = 3;  // option 91, also the second identification record

// 1A 9B: over CAN the first version character comes with bit 7 set.
void storeIdentification(const KwpMessage& answer, bool overCan, ControlUnitIdentification& into);
// 1A 9A: the long coding as hexadecimal text.
void storeLongCoding(const KwpMessage& answer, ControlUnitIdentification& into);
// 1A with one of kExtendedOptions (group is its index there): the group's texts.
void storeExtendedGroup(const KwpMessage& answer, size_t group, ExtendedIdentificationGroup& into);

// 71 B8: the availability flags and the OBD flag.
void storeFunctionList(const KwpMessage& answer, DiagSession& session);
// 58: the fault list, at most 20 faults.
void storeFaultCodes(const KwpMessage& answer, DiagSession& session);
// 52: the environment block and the measuring values of one fault.
void storeFaultDetail(const KwpMessage& answer, FaultDetail& into);
// 71 BA 01 03: the adaptation value, the channel the unit has selected and
// the measuring values sent with it.
void storeAdaptation(const KwpMessage& answer, bool overCan, DiagSession& session);

// The 48-bit workshop block, most significant bit first: device number (21
// bits), importer number (10 bits), workshop code (17 bits).
std::array<uint8_t, 6> packWorkshopBlock(uint32_t device, uint32_t importer, uint32_t workshop);

// Two hexadecimal digits per byte; nothing for an odd count or another character.
std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view text);

}  // namespace hd::kwp2000
