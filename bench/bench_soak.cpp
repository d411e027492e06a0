// A soak run: the session thread keeps reading one measuring block from a unit
// of the demo vehicle for a long time, while the line between it and the
// simulated interface drops, corrupts answer bytes and holds answers back at
// seeded random moments (bench/soak_faults.h). After every lost link it
// connects again by the retry rule of the single-link connection way ("Tylko
// KWP" or "Tylko CAN": five attempts, as the resume screen makes) and goes on
// reading. It prints the answers read, the links lost and regained, the longest
// stall while the link was up and the longest reconnection, and the resident
// memory after the first connection and at the end.
//
// The run must never hang: a watchdog ends it with the report when no answer
// has come for longer than a dead link takes to be noticed plus the retry
// rule's own bound. Exit status 0 done, 1 wrong usage or no first connection,
// 2 hung (the watchdog fired, or a stall or a reconnection outlasted its bound).
//   bench-soak [--unit HEX] [--link kline|can] [--minutes N | --seconds N]
//              [--seed N] [--group N]

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/soak_faults.h"
#include "config/global_settings.h"
#include "link/connection.h"
#include "session/connection_attempts.h"
#include "session/session_thread.h"
#include "sim/sim_port_backend.h"
#include "tools/cli/event_queue.h"

namespace hd::soak {
namespace {

using std::chrono::milliseconds;

// What a link allows for. The bounds are what the link code may take by its
// own time-outs, not what a healthy link takes.
struct LinkProfile {
    const char* name;
    std::string_view way;
    // Drops last longer than one answer is waited for; late answers come up to
    // a little past that.
    FaultLengths faults;
    // The longest a dead link may go unnoticed while the session reads.
    Seconds lossBound;
    // The longest one connection attempt may take, successful or not.
    Seconds attemptBound;
};

// K-line: a byte is waited for 3.5 s, and the units leave the line after 1.1 s
// without a block, so every drop ends the link. A KW1281 block byte has two
// tries, each waiting up to 3.5 s for its complement, plus the lead and echo
// waits; a KWP2000 answer starts within 5 s. An attempt: 0.35 s of quiet line,
// 2 s for the address at 5 baud, up to 4 s for the key bytes, then an
// identification that a loss may cut short.
constexpr LinkProfile kKLine{
    "K-line", "Tylko KWP", {Seconds(3.85), Seconds(6.3), Seconds(4.2)}, Seconds(8), Seconds(15)};
// CAN (TP2.0): a frame is waited for 5 s and sent three times before the link
// counts as lost, so drops from 5.5 s are ridden out by sending again and those
// past 15 s end the link. The loss comes at the latest when the third wait has
// ended and the answer has then taken its 5 s. An attempt: channel set-up and
// parameters (1 s each), then the start and identification exchanges that a
// loss may cut short.
constexpr LinkProfile kCan{"CAN (TP2.0)",
                           "Tylko CAN",
                           {Seconds(5.5), Seconds(19.5), Seconds(6)},
                           Seconds(20.5),
                           Seconds(23)};

struct Options {
    const LinkProfile* link = &kKLine;
    int unit = -1;  // by the link: the engine (KW1281) or the ABS unit (TP2.0)
    uint8_t group = 1;
    Seconds duration = std::chrono::minutes(30);
    uint64_t seed = std::random_device{}();
};

long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

double secondsBetween(RealTimePoint from, RealTimePoint to) {
    return Seconds(to - from).count();
}

// What the run has seen; the main loop writes it, the watchdog reads it.
struct Figures {
    std::mutex mutex;
    RealTimePoint start{};
    RealTimePoint lastAnswer{};  // or the start, before the first answer
    RealTimePoint stallFrom{};   // the last answer, or when the link came up
    RealTimePoint lostAt{};
    bool up = false;
    uint64_t answers = 0;
    unsigned refusals = 0, linksLost = 0, linksRegained = 0, attempts = 0, failedAttempts = 0,
             roundsGivenUp = 0, silentRunEnds = 0;
    double longestStall = 0, longestStallAt = 0;
    double longestReconnection = 0, longestReconnectionAt = 0;
    long rssStartKb = -1, rssEndKb = -1;
};

class Report {
public:
    Report(const Options& options, Figures& figures, FaultPlan& plan)
        : options_(options), figures_(figures), plan_(plan) {}

    Seconds hangLimit() const { return options_.link->lossBound + reconnectionBound(); }
    Seconds reconnectionBound() const {
        GlobalSettings way;
        applyConnectionWay(options_.link->way, way);
        return options_.link->attemptBound * way.maxConnectAttempts;
    }

    // A line of the running log, stamped with the time since the soak started.
    void line(const std::string& text) {
        double at = 0;
        {
            std::lock_guard lock(figures_.mutex);
            at = secondsBetween(figures_.start, SteadyClock::now());
        }
        line(at, text);
    }
    void line(double at, const std::string& text) {
        std::printf("[%7.1f s] %s\n", at, text.c_str());
    }

    // Prints the figures; true when they stay within the bounds.
    bool print(const std::string& hang) {
        std::lock_guard lock(figures_.mutex);
        const Figures& f = figures_;
        const double elapsed = secondsBetween(f.start, SteadyClock::now());
        const FaultPlan::Counts faults = plan_.counts();
        const bool stallOk = f.longestStall <= options_.link->lossBound.count();
        const bool reconnectionOk = f.longestReconnection <= reconnectionBound().count();
        std::printf("--- after %.1f s\n", elapsed);
        std::printf("measuring blocks read: %llu (%.2f/s), refused: %u\n",
                    static_cast<unsigned long long>(f.answers), f.answers / elapsed, f.refusals);
        std::printf(
            "faults injected: %u links dropped, %u answer bytes corrupted, %u answers "
            "held back\n",
            faults.drops, faults.corruptions, faults.lateAnswers);
        std::printf(
            "links lost: %u, regained: %u; connection attempts %u (%u failed), rounds "
            "of attempts given up %u, runs ended without an event %u\n",
            f.linksLost, f.linksRegained, f.attempts, f.failedAttempts, f.roundsGivenUp,
            f.silentRunEnds);
        std::printf("longest stall while up: %.2f s, from %.1f s (bound %.1f s)%s\n",
                    f.longestStall, f.longestStallAt, options_.link->lossBound.count(),
                    stallOk ? "" : "  OVER THE BOUND");
        std::printf("longest reconnection: %.2f s, from %.1f s (bound %.1f s)%s\n",
                    f.longestReconnection, f.longestReconnectionAt, reconnectionBound().count(),
                    reconnectionOk ? "" : "  OVER THE BOUND");
        const long endKb = f.rssEndKb >= 0 ? f.rssEndKb : residentKb();
        if (f.rssStartKb >= 0)
            std::printf(
                "resident memory: %ld kB after the first connection, %ld kB at the end, "
                "growth %+ld kB\n",
                f.rssStartKb, endKb, endKb - f.rssStartKb);
        else
            std::printf("resident memory: %ld kB, before a first connection\n", endKb);
        const bool ok = hang.empty() && stallOk && reconnectionOk;
        std::printf("result: %s\n", !hang.empty() ? ("HUNG: " + hang).c_str()
                                    : ok          ? "no hang"
                                                  : "HUNG: a figure is over its bound");
        std::fflush(stdout);
        return ok;
    }

private:
    const Options& options_;
    Figures& figures_;
    FaultPlan& plan_;
};

// Ends the process with the report when no answer has come for too long. It
// cannot wait for a session thread that hangs, so it leaves at once.
class Watchdog {
public:
    Watchdog(Figures& figures, Report& report) : figures_(figures), report_(report) {
        thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch() {
        const Seconds limit = report_.hangLimit();
        std::unique_lock lock(mutex_);
        while (!stop_.wait_for(lock, milliseconds(250), [this] { return stopping_; })) {
            double silent = 0;
            {
                std::lock_guard figuresLock(figures_.mutex);
                silent = secondsBetween(figures_.lastAnswer, SteadyClock::now());
            }
            if (silent <= limit.count()) continue;
            char text[160];
            std::snprintf(text, sizeof text,
                          "no measuring-block answer for %.1f s (limit %.1f s); ended by the "
                          "watchdog",
                          silent, limit.count());
            report_.print(text);
            std::_Exit(2);
        }
    }

    Figures& figures_;
    Report& report_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

// The session thread, its port behind the faults, and the retry rule around it.
class Soak {
public:
    Soak(const Options& options, std::shared_ptr<sim::SimInterface> interface, FaultPlan& plan,
         Figures& figures, Report& report)
        : options_(options),
          interface_(std::move(interface)),
          plan_(plan),
          figures_(figures),
          report_(report),
          session_(std::make_unique<DiagSession>()),
          events_(*session_),
          thread_(port_, *session_, companions_, events_) {
        applyConnectionWay(options.link->way, way_);
    }

    // The first connection; false when its attempts all failed.
    bool connect() {
        startRound();
        while (phase_ != Phase::Reading && !givenUp_)
            step(SteadyClock::now() + milliseconds(250));
        return phase_ == Phase::Reading;
    }

    void readUntil(RealTimePoint end) {
        for (auto now = SteadyClock::now(); now < end; now = SteadyClock::now())
            step(std::min(end, now + milliseconds(250)));
        // A stall or a reconnection still going counts up to here.
        const auto now = SteadyClock::now();
        std::lock_guard lock(figures_.mutex);
        if (figures_.up) closeStall(now);
        if (!figures_.up && figures_.linksLost > 0) reconnected(now);
    }

    // Asks the unit to end its session when the link is up, and waits for the run.
    void end() {
        if (phase_ == Phase::Reading && session_->linkActive == 1) {
            session_->request = isKw1281() ? Kw1281EndSession : Kwp2000EndSession;
            const auto deadline = SteadyClock::now() + options_.link->lossBound;
            while (companions_.sessionThreadDone != 1 && SteadyClock::now() < deadline)
                std::this_thread::sleep_for(milliseconds(10));
        }
        thread_.finishRun();
        thread_.wait();
    }

private:
    enum class Phase { Connecting, Identifying, Reading };

    bool isKw1281() const { return companions_.protocolKind == ProtocolKind::Kw1281; }

    void startRound() {
        attemptNumber_ = 1;
        link_ = firstAttemptLink(way_.connectionMethod, unit());
        startAttempt();
    }

    uint8_t unit() const { return static_cast<uint8_t>(options_.unit); }

    // A new run on a freshly opened port, as the function menu starts one.
    void startAttempt() {
        thread_.wait();
        events_.discardPending();
        port_.open(
            std::make_unique<FaultyPort>(plan_, std::make_unique<sim::SimPortBackend>(interface_)));
        session_->controlUnitAddress = unit();
        session_->kLineBaud = 0;
        session_->sessionMode = SessionModeDiagnosis;
        companions_.sessionThreadDone = 0;
        phase_ = Phase::Connecting;
        {
            std::lock_guard lock(figures_.mutex);
            ++figures_.attempts;
        }
        if (!thread_.start(link_)) throw std::runtime_error("the session thread did not start");
    }

    // One event, or none before `until`.
    void step(RealTimePoint until) {
        // Every event of a run is queued before the run marks itself done.
        const bool ended = companions_.sessionThreadDone == 1;
        const auto event = events_.next(until);
        const auto now = SteadyClock::now();
        for (const InjectedFault& fault : plan_.takeInjected()) {
            char text[80];
            std::snprintf(text, sizeof text, "fault: %s", faultName(fault.kind));
            if (fault.kind != FaultKind::Corrupt)
                std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text),
                              " for %.2f s", fault.length.count());
            report_.line(fault.at.count(), text);
        }
        if (event) {
            handle(event->code, now);
        } else if (ended) {
            {
                std::lock_guard lock(figures_.mutex);
                ++figures_.silentRunEnds;
            }
            report_.line("the run ended without an event");
            phase_ == Phase::Reading ? linkLost(now) : attemptFailed();
        }
    }

    void handle(uint8_t code, RealTimePoint now) {
        switch (code) {
            case EvKw1281Connected:
            case EvKwp2000Connected:
                phase_ = Phase::Identifying;
                break;
            case EvLinkAlive:
                if (phase_ == Phase::Identifying) linkUp(now);
                break;
            case EvKw1281BlockValues:
            case EvBlockValues:
                answered(now);
                break;
            case EvKw1281BlockFailed:
            case EvBlockFailed: {
                std::lock_guard lock(figures_.mutex);
                ++figures_.refusals;
                // The session is back at its keep-alive; ask again.
                requestBlock();
                break;
            }
            case EvNoAnswer:
            case EvUnknownProtocol:
                attemptFailed();
                break;
            case EvKw1281LinkLost:
            case EvLinkLost:
                phase_ == Phase::Reading ? linkLost(now) : attemptFailed();
                break;
            default:
                break;
        }
    }

    void requestBlock() {
        session_->blockRequest[1] = options_.group;
        session_->request = isKw1281() ? Kw1281ReadBlock : Kwp2000ReadBlock;
    }

    void linkUp(RealTimePoint now) {
        phase_ = Phase::Reading;
        requestBlock();
        double took = 0;
        {
            std::lock_guard lock(figures_.mutex);
            figures_.stallFrom = now;
            const bool regained = !figures_.up && figures_.linksLost > 0;
            figures_.up = true;
            if (!regained) return;
            ++figures_.linksRegained;
            took = reconnected(now);
        }
        char text[96];
        std::snprintf(text, sizeof text, "link regained after %.2f s (attempt %u), resident %ld kB",
                      took, attemptNumber_, residentKb());
        report_.line(text);
    }

    // The time since the link was lost; it may be the longest reconnection.
    double reconnected(RealTimePoint now) {
        const double took = secondsBetween(figures_.lostAt, now);
        if (took > figures_.longestReconnection) {
            figures_.longestReconnection = took;
            figures_.longestReconnectionAt = secondsBetween(figures_.start, figures_.lostAt);
        }
        return took;
    }

    // Closes the stall that ends at `now`.
    void closeStall(RealTimePoint now) {
        const double stall = secondsBetween(figures_.stallFrom, now);
        if (stall > figures_.longestStall) {
            figures_.longestStall = stall;
            figures_.longestStallAt = secondsBetween(figures_.start, figures_.stallFrom);
        }
        figures_.stallFrom = now;
    }

    void answered(RealTimePoint now) {
        std::lock_guard lock(figures_.mutex);
        ++figures_.answers;
        figures_.lastAnswer = now;
        closeStall(now);
    }

    void linkLost(RealTimePoint now) {
        double silent = 0;
        {
            std::lock_guard lock(figures_.mutex);
            silent = secondsBetween(figures_.stallFrom, now);
            closeStall(now);
            figures_.up = false;
            figures_.lostAt = now;
            ++figures_.linksLost;
        }
        char text[80];
        std::snprintf(text, sizeof text, "link lost after %.2f s without an answer", silent);
        report_.line(text);
        thread_.wait();
        startRound();
    }

    // The retry rule: the next attempt, until the way's attempts are used up;
    // then, after the first connection, a new round, as the user would start.
    void attemptFailed() {
        thread_.finishRun();
        thread_.wait();
        {
            std::lock_guard lock(figures_.mutex);
            ++figures_.failedAttempts;
        }
        if (attemptNumber_ < way_.maxConnectAttempts) {
            ++attemptNumber_;
            link_ = nextAttemptLink(way_.connectionMethod, unit(), link_).value_or(link_);
            startAttempt();
            return;
        }
        {
            std::lock_guard lock(figures_.mutex);
            ++figures_.roundsGivenUp;
            givenUp_ = figures_.linksLost == 0;
        }
        if (givenUp_) return;
        report_.line("every attempt failed; connecting again");
        startRound();
    }

    const Options& options_;
    std::shared_ptr<sim::SimInterface> interface_;
    FaultPlan& plan_;
    Figures& figures_;
    Report& report_;
    GlobalSettings way_;
    LinkPort port_;
    std::unique_ptr<DiagSession> session_;
    SessionCompanions companions_;
    cli::EventQueue events_;
    SessionThread thread_;
    Phase phase_ = Phase::Connecting;
    uint8_t link_ = line_kind::KLine;
    uint32_t attemptNumber_ = 1;
    bool givenUp_ = false;
};

[[noreturn]] void usage(const std::string& problem) {
    std::fprintf(stderr,
                 "bench-soak: %s\nusage: bench-soak [--unit HEX] [--link kline|can] "
                 "[--minutes N | --seconds N] [--seed N] [--group N]\n",
                 problem.c_str());
    std::exit(1);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) usage(option + " wants a value");
        const std::string value = argv[i + 1];
        try {
            if (option == "--link" && (value == "kline" || value == "can"))
                options.link = value == "can" ? &kCan : &kKLine;
            else if (option == "--unit")
                options.unit = std::stoi(value, nullptr, 16);
            else if (option == "--minutes")
                options.duration = std::chrono::minutes(std::stoi(value));
            else if (option == "--seconds")
                options.duration = Seconds(std::stoi(value));
            else if (option == "--seed")
                options.seed = std::stoull(value);
            else if (option == "--group")
                options.group = static_cast<uint8_t>(std::stoi(value));
            else
                usage("unknown option or value: " + option + " " + value);
        } catch (const std::logic_error&) {
            usage("not a number: " + option + " " + value);
        }
    }
    if (options.unit < 0) options.unit = options.link == &kCan ? 0x03 : 0x01;
    if (options.unit < 1 || options.unit > 0xFF) usage("no such unit address");
    if (options.duration <= Seconds(0)) usage("the run needs some time");
    return options;
}

}  // namespace
}  // namespace hd::soak

int main(int argc, char** argv) {
    using namespace hd::soak;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options options = parseOptions(argc, argv);
    std::string error;
    auto interface = hd::sim::demoInterface("", error);
    if (!interface) {
        std::fprintf(stderr, "bench-soak: %s\n", error.c_str());
        return 1;
    }
    FaultPlan plan(options.seed, options.link->faults);
    Figures figures;
    Report report(options, figures, plan);
    std::printf("bench-soak: unit %02X over %s (\"%s\"), measuring block %d, %.0f s, seed %llu\n",
                options.unit, options.link->name, std::string(options.link->way).c_str(),
                options.group, options.duration.count(),
                static_cast<unsigned long long>(options.seed));
    std::printf(
        "bounds: a dead link noticed within %.1f s, a reconnection within %.1f s; hung "
        "after %.1f s without an answer\n",
        options.link->lossBound.count(), report.reconnectionBound().count(),
        report.hangLimit().count());
    Soak soak(options, interface, plan, figures, report);
    {
        std::lock_guard lock(figures.mutex);
        figures.start = figures.lastAnswer = SteadyClock::now();
    }
    Watchdog watchdog(figures, report);
    if (!soak.connect()) {
        std::fprintf(stderr, "bench-soak: unit %02X does not answer over %s\n", options.unit,
                     options.link->name);
        return 1;
    }
    const auto start = SteadyClock::now();
    {
        std::lock_guard lock(figures.mutex);
        figures.start = figures.lastAnswer = figures.stallFrom = start;
        figures.rssStartKb = residentKb();
    }
    report.line("connected; faults start");
    plan.start(start);
    soak.readUntil(start + std::chrono::duration_cast<SteadyClock::duration>(options.duration));
    {
        std::lock_guard lock(figures.mutex);
        figures.rssEndKb = residentKb();
    }
    soak.end();
    return report.print("") ? 0 : 2;
}
