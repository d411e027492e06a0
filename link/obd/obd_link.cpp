/*
 * Maps protocol and transport-fault enumerators to the Polish texts shown to the user, and returns
 * the fixed text naming the ways the interface cannot try. Each switch returns from its named
 * cases and breaks out only for None or MalformedMessage. Those two share the return after the
 * switch with any value cast outside the enumeration. Adding an enumerator without a case
 * therefore yields the fallback text, not a crash.
 */
#include "link/obd/obd_link.h"

namespace hd::obd {

std::string_view protocolName(ObdProtocol protocol) {
    switch (protocol) {
        case ObdProtocol::Can11Bit500k:
            return "ISO 15765-4 CAN (11 bit, 500 kbit/s)";
        case ObdProtocol::Iso9141:
            return "ISO 9141-2";
        case ObdProtocol::Iso14230FiveBaud:
            return "ISO 14230-4 KWP (inicjalizacja 5 bodów)";
        case ObdProtocol::None:
            break;
    }
    return "brak protokołu OBD";
}

std::string_view describe(TransportFault fault) {
    switch (fault) {
        case TransportFault::WrongSequenceNumber:
            return "ramka następna poza kolejnością (zły numer sekwencji)";
        case TransportFault::MissingConsecutiveFrame:
            return "brak kolejnej ramki wiadomości (upłynął czas N_Cr)";
        case TransportFault::FlowControlOverflow:
            return "sterownik nie przyjmie tak długiego żądania (przepełnienie)";
        case TransportFault::FlowControlTimeout:
            return "sterownik nie wysłał ramki sterowania przepływem (upłynął czas N_Bs)";
        case TransportFault::ChecksumError:
            return "błędna suma kontrolna wiadomości na linii K";
        case TransportFault::MalformedMessage:
            break;
    }
    return "wiadomość o błędnym nagłówku, długości lub typie ramki";
}

std::string_view untriedProtocolsText() {
    return "Interfejs nie potrafi sprawdzić: CAN z 29-bitowymi identyfikatorami, szybkiej "
           "inicjalizacji ISO 14230-4 (KWP) ani SAE J1850 (PWM i VPW).";
}

}  // namespace hd::obd
