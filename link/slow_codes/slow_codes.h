#pragma once
// The interface-only run: old units report their faults as blink codes, which
// the interface's microcontroller reads by itself while the program tells it
// what to do and relays its progress reports as events.

#include "link/port/link_port.h"
#include "record/diag_session.h"
#include "record/event_sink.h"

namespace hd {

// Serves the slow-code request in session.request once (150 to 153) and posts
// its events. Any other code ends the run without an event.
void runSlowCodeRequest(LinkPort& port, DiagSession& session, EventSink& events);

}  // namespace hd
