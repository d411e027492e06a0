#include "tools/cli/fault_reading.h"

namespace hd::cli {

std::optional<FaultReading> readFaults(SessionDriver& driver) {
    driver.request(driver.isKw1281() ? Kw1281ReadFaultCodes : Kwp2000ReadFaultCodes);
    return awaitFaults(driver);
}

bool clearFaults(SessionDriver& driver) {
    driver.request(driver.isKw1281() ? Kw1281ClearFaultCodes : Kwp2000ClearFaultCodes);
    const PostedEvent answer = driver.waitFor(
        {EvKw1281FaultsCleared, EvKw1281ClearFailed, EvFaultsCleared, EvClearFailed});
    return answer.code == EvKw1281FaultsCleared || answer.code == EvFaultsCleared;
}

std::optional<FaultReading> awaitFaults(SessionDriver& driver) {
    PostedEvent list =
        driver.waitFor({EvKw1281Faults, EvKw1281FaultsFailed, EvFaults, EvFaultsFailed});
    if (list.code == EvKw1281FaultsFailed || list.code == EvFaultsFailed) return std::nullopt;
    FaultReading reading{std::move(list.results.faults), std::nullopt};
    if (list.code == EvFaults) {
        // The details follow in the same pass; a unit that refuses them posts
        // nothing, and the session goes back to its keep-alive.
        PostedEvent details = driver.waitFor({EvFaultDetails, EvLinkAlive});
        if (details.code == EvFaultDetails)
            reading.details = std::move(details.results.faultDetails);
    }
    return reading;
}

}  // namespace hd::cli
