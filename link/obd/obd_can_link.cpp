/*
 * Runs generic OBD-II requests on CAN. Each request goes through an ISO-TP transport over the
 * interface's frame channel, either to the functional identifier or to one unit's physical
 * identifier. Answers are then collected until the bus has been quiet for P2, and a unit's
 * "response pending" stretches the wait. Faults from the ISO-TP layer are mapped onto the link's
 * TransportFault values. openObdCan keeps the link only when the first request is answered.
 */
#include "link/obd/obd_can_link.h"

#include <algorithm>
#include <map>

#include "link/isotp/isotp_transport.h"
#include "link/port/interface_framing.h"

namespace hd::obd {
namespace {

constexpr uint8_t kNegativeResponse = 0x7F;
constexpr uint8_t kResponsePending = 0x78;

bool isResponseIdentifier(uint32_t identifier) {
    return identifier >= kFirstResponseIdentifier && identifier <= kLastResponseIdentifier;
}

bool isResponsePending(const std::vector<uint8_t>& message) {
    return message.size() >= 3 && message[0] == kNegativeResponse && message[2] == kResponsePending;
}

// Flow control for a source goes to the source minus 8, so 0x7E8 maps to 0x7E0; sources outside
// 0x7E8-0x7EF get no flow-control identifier.
isotp::ReceiverSetup receiverSetup() {
    // Block size 0 and STmin 0: the units send their consecutive frames at once.
    return {[](uint32_t source) -> std::optional<uint32_t> {
                if (!isResponseIdentifier(source)) return std::nullopt;
                return source - kRequestToResponseOffset;
            },
            0, 0};
}

// Malformed frames fall through to MalformedMessage.
TransportFault transportFault(isotp::ReceiveFault fault) {
    switch (fault) {
        case isotp::ReceiveFault::WrongSequenceNumber:
            return TransportFault::WrongSequenceNumber;
        case isotp::ReceiveFault::MissingConsecutiveFrame:
            return TransportFault::MissingConsecutiveFrame;
        case isotp::ReceiveFault::MalformedFrame:
            break;
    }
    return TransportFault::MalformedMessage;
}

// Why a request to one unit did not get out, when the unit is to blame.
std::optional<TransportFault> transportFault(isotp::SendFault fault) {
    switch (fault) {
        case isotp::SendFault::FlowControlTimeout:
        case isotp::SendFault::TooManyWaits:
            return TransportFault::FlowControlTimeout;
        case isotp::SendFault::Overflow:
            return TransportFault::FlowControlOverflow;
        case isotp::SendFault::MalformedFlowControl:
            return TransportFault::MalformedMessage;
        case isotp::SendFault::InvalidLength:
        case isotp::SendFault::FrameNotSent:
            break;
    }
    return std::nullopt;
}

// The unit has given its answer, or its message broke off.
bool answeredFinally(const Exchange& exchange, uint32_t unit) {
    const auto fromUnit = [unit](const auto& item) { return item.unit == unit; };
    return std::ranges::any_of(exchange.messages, fromUnit) ||
           std::ranges::any_of(exchange.problems, fromUnit);
}

}  // namespace

Exchange ObdCanLink::exchange(std::span<const uint8_t> request, std::optional<uint32_t> unit) {
    Exchange result;
    result.status = ExchangeStatus::SendFailed;
    // A unit must be given as a response identifier (0x7E8-0x7EF); any other value returns
    // SendFailed with no problems recorded.
    const bool toOneUnit = unit && isResponseIdentifier(*unit);
    if (unit && !toOneUnit) return result;
    // A functional request must fit one frame: no unit could send us its flow control.
    if (!toOneUnit && request.size() > isotp::kSingleFramePayload) return result;

    // Frames still waiting on the channel are dropped before sending.
    channel_.discardWaiting();
    isotp::Transport transport(channel_, receiverSetup());
    // For unit 0x7E9 the request goes out on 0x7E1 with 0x7E9 as the second field; a functional
    // request uses 0x7DF and 0.
    const isotp::SenderSetup sender{
        toOneUnit ? *unit - kRequestToResponseOffset : kFunctionalRequestIdentifier,
        toOneUnit ? *unit : 0,
        {}};
    if (const auto fault = transport.send(sender, request)) {
        // A mapped fault is charged to the addressed unit; unmapped faults leave problems empty,
        // and the status stays SendFailed.
        if (const auto problem = transportFault(*fault))
            result.problems.push_back({*unit, *problem});
        return result;
    }

    // Collect until P2 passes with nothing more coming, a message in progress
    // has ended, and every unit that asked for more time has used it up; a
    // request to one unit ends with its answer.
    ProtocolDuration quietEnd = clock::now() + kCanP2;
    std::map<uint32_t, ProtocolDuration> pendingUntil;
    size_t answers = 0;
    for (;;) {
        // The deadline is the latest of the quiet end, the deadline of the message in progress and
        // each pending unit's wait.
        ProtocolDuration end = std::max(quietEnd, transport.messageDeadline().value_or(quietEnd));
        for (const auto& [source, until] : pendingUntil)
            end = std::max(end, until);
        // answers counts messages and problems alike, pending replies included.
        if (clock::now() >= end || answers >= kMaxAnswersPerExchange) break;
        isotp::ReceiverOutput out = transport.receive(end);
        for (isotp::ReceivedMessage& message : out.messages) {
            ++answers;
            if (isResponsePending(message.bytes)) {
                // Each repeated 0x78 from a unit replaces its entry, pushing its wait 5000 ms past
                // the latest one.
                pendingUntil[message.source] = clock::now() + kResponsePendingWait;
                continue;
            }
            pendingUntil.erase(message.source);
            result.messages.push_back({message.source, std::move(message.bytes)});
        }
        for (const isotp::ReceiveProblem& problem : out.problems) {
            ++answers;
            pendingUntil.erase(problem.source);
            result.problems.push_back({problem.source, transportFault(problem.fault)});
        }
        if (toOneUnit && answeredFinally(result, *unit)) break;
        // Any output restarts the 50 ms quiet window.
        if (!out.messages.empty() || !out.problems.empty()) quietEnd = clock::now() + kCanP2;
    }
    // Problems alone give NoAnswer; Answered needs at least one message other than a pending
    // reply.
    result.status = result.messages.empty() ? ExchangeStatus::NoAnswer : ExchangeStatus::Answered;
    return result;
}

std::unique_ptr<ObdLink> openObdCan(LinkPort& port, std::vector<uint32_t>* units) {
    setLines(port, lines::Can);
    port.setDtr(false);
    auto link = std::make_unique<ObdCanLink>(port);
    // Mode 01 PID 00, sent to all units on the functional identifier.
    static constexpr uint8_t kSupportedPids[] = {0x01, 0x00};
    const Exchange answer = link->exchange(kSupportedPids);
    if (answer.status != ExchangeStatus::Answered) return nullptr;
    if (units) {
        units->clear();
        for (const UnitMessage& message : answer.messages)
            if (std::find(units->begin(), units->end(), message.unit) == units->end())
                units->push_back(message.unit);
    }
    return link;
}

}  // namespace hd::obd
