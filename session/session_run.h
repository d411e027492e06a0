#pragma once
// One run of the session thread: a connection and its request loop, or one
// slow-code request.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "link/link_port.h"
#include "session/diag_session.h"
#include "session/event_sink.h"
#include "session/request_table.h"

namespace hd {

class SessionRun {
public:
    SessionRun(LinkPort& port, DiagSession& session, SessionCompanions& companions,
               EventSink& events, const std::atomic<bool>& terminated);

    void run(uint8_t kLineFirst);

private:
    void connectionRun(uint8_t kLineFirst);
    void serveRequests(const std::vector<RequestRow>& rows, uint8_t lostEvent);
    bool serveOnce(const RequestRow& row);
    bool keepAliveTimes(int count);
    void loseLink();

    bool active() const { return session_.linkActive == 1 && !terminated_; }
    bool requested(uint16_t code) const { return active() && session_.request == code; }
    void post(uint8_t event) { events_.postEvent(event); }

    std::vector<RequestRow> kw1281Rows();

    LinkPort& port_;
    DiagSession& session_;
    SessionCompanions& companions_;
    EventSink& events_;
    const std::atomic<bool>& terminated_;
    uint8_t lostEvent_ = EvKw1281LinkLost;
    bool onCan_ = false;
};

}  // namespace hd
