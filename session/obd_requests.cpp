/*
 * Runs the generic OBD-II services on a link and files each result into session.obd through
 * stored, which turns the outcome into the 0, 1 or -1 that callers return. Readings that need the
 * supported PIDs reuse the set already in session.obd and fetch it only when no unit is stored
 * there. obdConnection copies a detected link into the shape the session keeps.
 */
#include "session/obd_requests.h"

#include <algorithm>
#include <array>

#include "link/obd/obd_services.h"

namespace hd {
namespace {

// Every unit that still listens answers which PIDs it supports.
constexpr std::array<uint8_t, 2> kPresenceRequest{0x01, 0x00};

// Unit errors are joined one per line; with no errors at all, the text says there was no answer.
std::string joinedErrors(const std::vector<obd::UnitError>& errors) {
    std::string text;
    for (const obd::UnitError& error : errors)
        text += (text.empty() ? "" : "\n") + error.text;
    return text.empty() ? std::string("brak odpowiedzi") : text;
}

// A result that no unit gave is told apart from a car that has gone: the
// units that are still there answer the presence request.
template <typename T>
int stored(obd::ObdLink& link, DiagSession& session, obd::UnitResults<T>&& results,
           obd::UnitResults<T> ObdResults::*area) {
    // Shown by unit, whichever answered first.
    std::ranges::sort(results.units, {}, &obd::UnitValue<T>::unit);
    // When no unit answered, the failure text is written and the empty result still replaces the
    // earlier one. A presence request then gives 1 for a car that still answers and -1 for one
    // that does not.
    const bool given = !results.units.empty();
    if (!given) session.obd.failure = joinedErrors(results.errors);
    session.obd.*area = std::move(results);
    if (given) return 0;
    return link.exchange(kPresenceRequest).status == obd::ExchangeStatus::Answered ? 1 : -1;
}

// An empty set, including one stored after nobody answered, is read again on each call.
const obd::UnitResults<obd::SupportedIds>& supportedPids(obd::ObdLink& link, DiagSession& session) {
    if (session.obd.supportedPids.units.empty())
        session.obd.supportedPids = obd::readSupportedPids(link);
    return session.obd.supportedPids;
}

}  // namespace

ObdConnection obdConnection(const obd::DetectedLink& detected) {
    ObdConnection connection;
    // Without a link the protocol is None and the name stays empty. The units are sorted so that
    // they list in a fixed order.
    const obd::ObdProtocol protocol =
        detected.link ? detected.link->protocol() : obd::ObdProtocol::None;
    connection.protocol = static_cast<uint8_t>(protocol);
    if (detected.link) connection.protocolName = obd::protocolName(protocol);
    connection.units = detected.units;
    std::ranges::sort(connection.units);
    connection.keyBytes = detected.keyBytes;
    for (const obd::DetectionAttempt& attempt : detected.attempts)
        connection.attempts.push_back(attempt.what);
    return connection;
}

int readObdSupportedPids(obd::ObdLink& link, DiagSession& session) {
    return stored(link, session, obd::readSupportedPids(link), &ObdResults::supportedPids);
}

// Any supported-PID read done here is not passed through stored, so it sets no failure text.
int readObdValues(obd::ObdLink& link, DiagSession& session) {
    const auto& supported = supportedPids(link, session);
    return stored(link, session, obd::readPids(link, session.inputs.obdPids, supported),
                  &ObdResults::values);
}

int readObdCodes(obd::ObdLink& link, DiagSession& session) {
    return stored(link, session, obd::readTroubleCodes(link), &ObdResults::codes);
}

int clearObdCodes(obd::ObdLink& link, DiagSession& session) {
    return stored(link, session, obd::clearTroubleCodes(link), &ObdResults::cleared);
}

int readObdFreezeFrame(obd::ObdLink& link, DiagSession& session) {
    return stored(link, session, obd::readFreezeFrame(link), &ObdResults::freezeFrame);
}

int readObdReadiness(obd::ObdLink& link, DiagSession& session) {
    const auto& supported = supportedPids(link, session);
    return stored(link, session, obd::readReadiness(link, supported), &ObdResults::readiness);
}

int readObdVehicleInfo(obd::ObdLink& link, DiagSession& session) {
    return stored(link, session, obd::readVehicleInfo(link), &ObdResults::vehicleInfo);
}

int readObdTestResults(obd::ObdLink& link, DiagSession& session) {
    return stored(link, session, obd::readTestResults(link), &ObdResults::testResults);
}

}  // namespace hd
