#pragma once
// The request loops of the session thread, written as tables: for each request
// code, in the order a pass tests them, the follow-up code written before the
// service, the service, and what each of its results posts and requests next.
// A result without a row means the link is lost.

#include <cstdint>
#include <functional>
#include <vector>

#include "record/diag_session.h"

namespace hd {

inline constexpr int32_t kUnchanged = -1;  // leave the request as it is
inline constexpr int16_t kNoEvent = -1;

struct RequestOutcome {
    int result;
    int16_t event = kNoEvent;
    int32_t next = kUnchanged;
    // Some outcomes choose the next request from what the unit offers.
    std::function<int32_t(const DiagSession&)> chooseNext = {};
    uint8_t keepAlives = 0;     // keep-alive exchanges after the event (a failure loses the link)
    uint8_t canKeepAlives = 0;  // further ones on CAN only
    bool nextAfterKeepAlives = false;
    bool endsLink = false;    // the run ends without a lost-link event
    bool canReading = false;  // a reading that counts towards the CAN keep-alive of its loop
};

struct RequestRow {
    uint16_t code;
    bool loop = false;  // the service repeats while the request stays
    int32_t before = kUnchanged;
    std::function<int()> service;
    std::vector<RequestOutcome> outcomes;
    // On CAN: whether the request sets the keep-alive pause back to 50 ms, and
    // which reading loop counts its answers towards a keep-alive (-1: none).
    bool shortensCanDelay = true;
    int8_t canReadingLoop = -1;
};

// The four CAN reading loops (measuring blocks, basic settings, output tests,
// adaptation) each follow every third reading with a keep-alive.
inline constexpr size_t kCanReadingLoops = 4;

}  // namespace hd
