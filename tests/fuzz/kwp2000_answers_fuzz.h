#pragma once
// What the KWP2000 services read from an answer, run on whatever the transport
// delivered: every reader must stay within the answer and its own fields.

#include <cstdlib>

#include "link/kwp2000/kwp2000_answers.h"

namespace hd::fuzz {

inline void readEveryWay(const KwpMessage& answer) {
    if (answer.dataLength > KwpMessage::kMaxAnswerData) std::abort();
    static DiagSession session;
    namespace kwp = kwp2000;
    kwp::storeIdentification(answer, true, session.identification);
    kwp::storeLongCoding(answer, session.identification);
    for (size_t group = 0; group < kwp::kExtendedOptions.size(); ++group)
        kwp::storeExtendedGroup(answer, group, session.identification.extended[group]);
    kwp::storeFunctionList(answer, session);
    kwp::storeFaultCodes(answer, session);
    if (session.faultCount > session.faultCodes.size()) std::abort();
    kwp::storeFaultDetail(answer, session.faultDetails[0]);
    if (session.faultDetails[0].valueCount > session.faultDetails[0].values.size()) std::abort();
    kwp::storeAdaptation(answer, true, session);
    if (session.adaptationValueCount > session.adaptationValues.size()) std::abort();
}

}  // namespace hd::fuzz
