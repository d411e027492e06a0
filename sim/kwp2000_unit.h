#pragma once
// The services of a simulated KWP2000 control unit, whatever line it is
// reached on: each request gets the messages that answer it, with refusals
// (7F, service, response code) and response-pending answers where the unit
// gives them. What the tester changes (coding, cleared faults, saved
// adaptation values) stays changed for later connections, as in a car.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "link/port/clock.h"
#include "sim/kwp2000_unit_config.h"
#include "sim/request_log.h"

namespace hd::sim {

namespace kwp2000_timing {
using std::chrono::milliseconds;
// From the end of a request to the unit's answer (P2).
constexpr milliseconds kAnswerDelay{25};
// Between a response-pending answer and the next answer.
constexpr milliseconds kPendingInterval{300};
}  // namespace kwp2000_timing

// One message of an answer.
struct KwpSimAnswer {
    ProtocolDuration delay{};   // after the request, or after the message before it
    std::vector<uint8_t> data;  // service identifier first
    bool moreFollow = false;    // TP2.0: another message of this answer follows
};

class Kwp2000Unit {
public:
    Kwp2000Unit(Kwp2000UnitConfig config, std::shared_ptr<RequestLog> log);

    const Kwp2000UnitConfig& config() const { return config_; }
    // A new connection: running routines end.
    void connect();
    // The messages that answer one request; none when the unit stays silent.
    std::vector<KwpSimAnswer> answer(std::span<const uint8_t> request);
    // Whether misbehaviour of this kind applies to the request (it is then
    // counted as used), and its count.
    std::optional<unsigned> misbehaviour(KwpSimInjection::Kind kind,
                                         std::span<const uint8_t> request);

private:
    using Bytes = std::vector<uint8_t>;
    using Request = std::span<const uint8_t>;

    Bytes reply(Request request);
    Bytes identification() const;
    Bytes longCoding() const;
    Bytes extendedIdentification(uint8_t option) const;
    Bytes functionList() const;
    Bytes faultCodes() const;
    Bytes faultDetail(Request request) const;
    Bytes measuringBlock(Request request) const;
    Bytes securityAccess(Request request);
    Bytes startRoutine(Request request);
    Bytes basicSetting(Request request);
    Bytes outputTest(Request request);
    Bytes adaptation(Request request);
    Bytes stopRoutine(Request request);
    void appendValues(Bytes& into, const std::vector<KwpSimValue>& values) const;

    Kwp2000UnitConfig config_;
    std::shared_ptr<RequestLog> log_;
    std::vector<unsigned> injectionsUsed_;

    // Per connection.
    std::optional<uint8_t> basicSettingGroup_;
    bool basicSettingOn_ = false;
    bool outputTestsRunning_ = false;
    size_t outputTestPosition_ = 0;  // sequential tests
    bool elementRunning_ = false;    // the reported element runs
    bool adaptationRunning_ = false;
    size_t adaptationChannel_ = 0;  // index into config_.adaptation
};

}  // namespace hd::sim
