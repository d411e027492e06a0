/*
 * Holds the single program-wide GlobalSettings and copies the three values of a named connection
 * way into it.
 */
#include "config/global_settings.h"

#include <algorithm>

namespace hd {

GlobalSettings globalSettings;

bool applyConnectionWay(std::string_view name, GlobalSettings& settings) {
    // The name must match exactly. For example, "CAN i KWP" sets method 2, K-line first 0 and 10
    // attempts.
    const auto way = std::ranges::find(kConnectionWays, name, &ConnectionWay::name);
    if (way == kConnectionWays.end()) return false;
    settings.connectionMethod = way->connectionMethod;
    settings.kLineFirst = way->kLineFirst;
    settings.maxConnectAttempts = way->maxConnectAttempts;
    return true;
}

}  // namespace hd
