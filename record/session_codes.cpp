/*
 * Gives the SessionEvent enumerator name for each event code, and "?" for any code that is not
 * given a name here. The table is built once, on the first call, by a lambda that initialises a
 * function-local static; C++ guarantees that this initialisation is thread-safe. The returned
 * pointers are string literals with static lifetime, so callers may keep them without copying.
 */
#include "record/session_codes.h"

#include <array>

namespace hd {

const char* sessionEventName(uint8_t code) {
    static const auto names = [] {
        // 256 entries cover every value a uint8_t can take, so the lookup below never needs a
        // bounds check.
        std::array<const char*, 256> table{};
        // Filling first means that any unassigned code, such as 165 or 232, names "?" instead of
        // holding a null pointer.
        table.fill("?");
        table[0] = "EvAcknowledged";
        table[90] = "EvSlowStopped";
        table[91] = "EvSlowClearSent";
        table[92] = "EvSlowCodeEnd";
        table[93] = "EvSlowNoAnswer";
        table[94] = "EvSlowBadSignal";
        table[95] = "EvSlowDigit";
        table[96] = "EvSlowReadingNumber";
        table[97] = "EvSlowWaiting";
        table[98] = "EvSlowSending";
        table[99] = "EvSlowFailed";
        table[100] = "EvSlowLineReady";
        // The rows follow the SessionEvent codes. A new event needs its own row here as well;
        // otherwise it will print as "?".
        table[149] = "EvLinkAlive";
        table[150] = "EvSingleReadingRefused";
        table[151] = "EvSingleReadingValue";
        table[152] = "EvKw1281ClearFailed";
        table[153] = "EvKw1281FaultsCleared";
        table[154] = "EvKw1281IdentificationPartial";
        table[155] = "EvKw1281AdaptationNotSaved";
        table[156] = "EvKw1281AdaptationSaved";
        table[157] = "EvKw1281AdaptationRefused";
        table[158] = "EvKw1281AdaptationTested";
        table[159] = "EvKw1281ChannelRefused";
        table[160] = "EvKw1281AdaptationValues";
        table[161] = "EvKw1281TestsEnded";
        table[162] = "EvKw1281TestsFinished";
        table[163] = "EvKw1281TestFailed";
        table[164] = "EvKw1281TestElement";
        table[166] = "EvKw1281CodingAccepted";
        table[167] = "EvKw1281BasicSettingFailed";
        table[168] = "EvKw1281BasicSettingValues";
        table[169] = "EvKw1281LoginRefused";
        table[170] = "EvKw1281LoginAccepted";
        table[171] = "EvKw1281NoReadiness";
        table[172] = "EvKw1281Readiness";
        table[173] = "EvKw1281BlockFailed";
        table[174] = "EvKw1281BlockValues";
        table[175] = "EvKw1281FaultsFailed";
        table[176] = "EvKw1281Faults";
        table[177] = "EvKw1281MoreIdentification";
        table[178] = "EvKw1281LinkLost";
        table[179] = "EvKw1281Identification";
        table[180] = "EvKw1281Connected";
        // The codes from 213 onward are the KWP2000 and connection events. The gaps at 232, 235,
        // 240, 248 and 249 stay "?".
        table[213] = "EvIdentification2";
        table[214] = "EvAdaptationNotSaved";
        table[215] = "EvAdaptationSaved";
        table[216] = "EvNoOutputTests";
        table[217] = "EvBasicSettingFailed";
        table[218] = "EvNoExtendedIdentification";
        table[219] = "EvClearFailed";
        table[220] = "EvUnknownProtocol";
        table[221] = "EvKwp2000Connected";
        table[222] = "EvNoAnswer";
        table[223] = "EvNoReadiness";
        table[224] = "EvOutputTestElement";
        table[225] = "EvOutputTestFailed";
        table[226] = "EvCodingRefused";
        table[227] = "EvLoginRefused";
        table[228] = "EvNoBasicSetting";
        table[229] = "EvBlockFailed";
        table[230] = "EvFunctionList";
        table[231] = "EvLinkLost";
        table[233] = "EvSessionStarted";
        table[234] = "EvFaultsFailed";
        table[236] = "EvAdaptationTestFailed";
        table[237] = "EvAdaptationTestPassed";
        table[238] = "EvChannelRefused";
        table[239] = "EvAdaptationValues";
        table[241] = "EvNoAdaptation";
        table[242] = "EvOutputTestValues";
        table[243] = "EvCodingAccepted";
        table[244] = "EvLoginAccepted";
        table[245] = "EvBasicSettingValues";
        table[246] = "EvExtendedIdentification";
        table[247] = "EvFaultDetails";
        table[250] = "EvFaultsCleared";
        table[251] = "EvFaults";
        table[252] = "EvReadiness";
        table[253] = "EvBlockValues";
        table[254] = "EvIdentification";
        return table;
    }();
    // The code is a uint8_t, so it is always within 0 to 255 and within the table.
    return names[code];
}

}  // namespace hd
