#pragma once
// One run of the session thread: a connection and its request loop, or one
// slow-code request.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/obd/obd_link.h"
#include "link/port/link_port.h"
#include "record/diag_session.h"
#include "record/event_sink.h"
#include "session/request_table.h"

namespace hd {

// Kept by the thread across runs: the answers each CAN reading loop has had
// since its last keep-alive.
using CanReadingCounters = std::array<uint32_t, kCanReadingLoops>;

class SessionRun {
public:
    SessionRun(LinkPort& port, DiagSession& session, SessionCompanions& companions,
               EventSink& events, const std::atomic<bool>& terminated,
               CanReadingCounters& canReadings);

    void run(uint8_t kLineFirst);

private:
    using Service = int (*)(LinkPort&, DiagSession&);

    void connectionRun(uint8_t kLineFirst);
    void obdRun();
    void serveRequests(const std::vector<RequestRow>& rows);
    bool serveOnce(const RequestRow& row);
    // Writes `next` as the request unless it is no longer `current`.
    bool replaceRequest(uint16_t& current, int32_t next);
    bool keepAliveTimes(int count);
    void loseLink();

    bool active() const { return session_.linkActive == 1 && !terminated_; }
    bool requested(uint16_t code) const { return active() && session_.request == code; }
    void post(uint8_t event) { events_.postEvent(event); }
    std::function<int()> call(Service service);

    std::vector<RequestRow> kw1281Rows();
    std::vector<RequestRow> kwp2000Rows();
    std::vector<RequestRow> obdRows();

    LinkPort& port_;
    DiagSession& session_;
    SessionCompanions& companions_;
    EventSink& events_;
    const std::atomic<bool>& terminated_;
    CanReadingCounters& canReadings_;
    Service keepAlive_ = nullptr;
    uint8_t lostEvent_ = EvKw1281LinkLost;
    bool onCan_ = false;
    std::unique_ptr<obd::ObdLink> obdLink_;
};

}  // namespace hd
