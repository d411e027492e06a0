#pragma once
// Drives the session thread as the program's screens do: it stores the
// parameters of an operation in DiagSession, writes a request and waits for
// the events that answer it. Connections follow the retry rule of the function
// menu and the dispatcher: each attempt opens the interface and starts a run,
// and a failed one is waited for before the next starts.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "link/port/link_port.h"
#include "record/diag_session.h"
#include "session/session_thread.h"
#include "tools/cli/event_queue.h"
#include "tools/cli/run_settings.h"

namespace hd::cli {

// Texts the program shows for these outcomes.
inline constexpr const char* kUnitSilentMessage =
    "                   Sterownik nie odpowiada.\n Proszę sprawdzić zasilanie oraz "
    "podłączenie interfejsu \n        i ponowić próbę połączenia ze sterownikiem.";
inline constexpr const char* kLinkLostMessage = "Komunikacja została przerwana";
inline constexpr const char* kNoAnswerMessage = "Brak odpowiedzi sterownika!";

class SessionDriver {
public:
    using ProgressLine = std::function<void(const std::string&)>;

    SessionDriver(RunSettings settings, ProgressLine progress);
    // Ends a unit's session that is still open.
    ~SessionDriver();
    SessionDriver(const SessionDriver&) = delete;
    SessionDriver& operator=(const SessionDriver&) = delete;

    // Every byte, DTR change and purge of the interface goes into `trace`
    // while it is set; it must outlive the driver.
    void setTrace(ByteTrace* trace) { port_.setTrace(trace); }

    // Opens the interface without starting a run. Throws when it cannot, with
    // the reason in the message.
    void openInterface();
    // The interface, for the self-test, which uses it without a run.
    LinkPort& port() { return port_; }

    // Connects to `address` by the retry rule and returns once the unit is
    // identified and its link idle. Throws when every attempt fails.
    void connect(uint8_t address);

    enum class Attempt { Connected, NoAnswer };
    // One connection run over the link `kLineFirst` names; a failed one has
    // ended when this returns.
    Attempt attempt(uint8_t address, uint8_t kLineFirst);

    // Starts a generic OBD-II run, which detects the way the car answers on,
    // and returns what detection found once it is over; the link is idle
    // when it answered.
    ObdConnection connectObd();
    // Starts an interface-only run that serves `code` (slow codes).
    void startInterfaceRun(uint16_t code);

    void request(uint16_t code) { session_->request = code; }
    // A request served with `inputs` until others are handed over.
    void request(uint16_t code, const RequestInputs& inputs) { session_->handOver(code, inputs); }
    // The next event among `codes`; the others are passed over. Throws when the
    // link is lost or the run ends first, or when nothing comes in time.
    PostedEvent waitFor(std::span<const uint8_t> codes);
    PostedEvent waitFor(std::initializer_list<uint8_t> codes) {
        return waitFor(std::span(codes.begin(), codes.size()));
    }
    // Waits until the session is back at its keep-alive, so that nothing the
    // thread still writes can overwrite the next request.
    void waitIdle() { waitFor({EvLinkAlive}); }
    // Asks the unit to end the session (96, 31, or the end of an OBD-II run)
    // and waits for the run to end.
    void endSession();

    DiagSession& session() { return *session_; }
    ProtocolKind protocol() const { return companions_.protocolKind; }
    bool isKw1281() const { return protocol() == ProtocolKind::Kw1281; }
    // The identification of the last identification event waited for or passed over.
    const ControlUnitIdentification& identification() const { return identification_; }

private:
    void startRun(uint8_t address, uint8_t kLineFirst, SessionMode mode);
    bool runEnded() const { return companions_.sessionThreadDone == 1; }
    // Waits for the run to end; a run that does not is ended by force.
    void waitRunEnd();

    RunSettings settings_;
    ProgressLine progress_;
    LinkPort port_;
    std::unique_ptr<DiagSession> session_;
    SessionCompanions companions_;
    EventQueue events_;
    ControlUnitIdentification identification_;
    SessionThread thread_;
};

}  // namespace hd::cli
