#pragma once
// The program's one diagnosis session: the interface port, the shared session
// record with its companions, the session thread and the event dispatcher.
// The screens reach it through sessionContext().

#include <cstdint>
#include <optional>

#include "dispatch/dispatcher.h"
#include "link/port/link_port.h"
#include "record/diag_session.h"
#include "session/session_thread.h"

namespace hd {

class ScreenSet;
class TForm1;

// What startSession does once the interface is open.
enum class SessionStart {
    LinkOnly,    // nothing more: the caller only checks that the interface is there
    Diagnostic,  // a run that connects to DiagSession::controlUnitAddress
    SlowCodes,   // a run that serves one slow-code request without a vehicle connection
};

// One request in both protocol families: the code that a KW1281 unit is asked
// with and the one of the KWP2000 family (K-line and CAN alike).
struct ByProtocol {
    uint16_t kw1281;
    uint16_t kwp2000;
};

// What the screen does about the event that answers its request.
enum class Answer {
    NotAwaited,  // nothing: the request is written and the screen goes on
    Awaited,     // awaitingEvent is set first; the dispatcher clears it with the event
    WaitedFor,   // as Awaited, and the event loop runs until the event has come
};

class SessionContext {
public:
    SessionContext(TForm1& mainForm, const ScreenSet& screens);
    // Ends a run that is still going and waits for it.
    ~SessionContext();
    SessionContext(const SessionContext&) = delete;
    SessionContext& operator=(const SessionContext&) = delete;

    DiagSession& session() { return session_; }
    SessionCompanions& companions() { return companions_; }
    TForm1& mainForm() const { return mainForm_; }
    const ScreenSet& screens() const { return screens_; }
    EventDispatcher& dispatcher() { return dispatcher_; }
    bool runGoing() const { return thread_.running(); }
    bool portOpen() const { return port_.isOpen(); }
    // Every byte, DTR change and purge of the interface goes into `trace`
    // while it is set; set before the first run.
    void setTrace(ByteTrace* trace) { port_.setTrace(trace); }

    // ask: `request` becomes the session thread's next request. Handed over
    // with inputs, it is served with them; without, the inputs of the last
    // hand-over stay.
    void ask(uint16_t request, Answer answer = Answer::NotAwaited);
    void ask(uint16_t request, const RequestInputs& inputs, Answer answer = Answer::NotAwaited);
    // The same by the protocol family in use; false, and nothing asked,
    // before a connection.
    bool ask(ByProtocol request, Answer answer = Answer::NotAwaited);
    bool ask(ByProtocol request, const RequestInputs& inputs, Answer answer = Answer::NotAwaited);
    // The code of the protocol family in use; nothing before a connection.
    std::optional<uint16_t> requestFor(ByProtocol request) const;

    // startSession: opens the interface again and, but for LinkOnly, starts a
    // run of the session thread. False, after the message, when the interface
    // does not open.
    bool startSession(SessionStart kind);
    // startSessionThread: a run of the mode that the record holds, over the
    // link that kLineFirst chooses.
    bool startSessionThread();
    // finishRun: the run counts as done at once and is asked to end; the
    // forced end of a hanging run.
    void finishRun();
    // The program ends: no event reaches a screen any more, a run still going
    // ends, and the port is closed.
    void shutDown();

private:
    // A run still going is asked to end, and waited for, before the port is
    // reopened or another run starts: one that was forced to end may still be
    // in an exchange. It does not mark itself done: a caller that set the done
    // flag to 0 before starting the next run sees 1 only when that run ends.
    void endPreviousRun();
    void waitForRunEnd();
    // Every ask: nothing without a code; inputs, when given, handed over with it.
    bool writeRequest(std::optional<uint16_t> code, const RequestInputs* inputs, Answer answer);

    TForm1& mainForm_;
    const ScreenSet& screens_;
    LinkPort port_;
    DiagSession session_;
    SessionCompanions companions_;
    EventDispatcher dispatcher_;
    SessionThread thread_;
};

// The context of this run of the program; it exists from the creation of the
// screens to the end.
SessionContext& sessionContext();

}  // namespace hd
