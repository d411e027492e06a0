#include "link/port/port_setting.h"

#include <charconv>

namespace hd {
namespace {

bool consumePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::optional<PortSetting> parseRfc2217(std::string_view rest) {
    // HOST:PORT, HOST may be a bracketed IPv6 literal.
    std::string_view host;
    std::string_view port;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        // The closing bracket must be followed by a colon: "[::1]:4000" gives host "::1" and port
        // 4000.
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::nullopt;
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
    } else {
        // The last colon splits, so only the final field is taken as the port; an unbracketed IPv6
        // address would be split there.
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars must consume the whole port text, so "80x", an empty port, 0 and anything above
    // 65535 are refused, as is an empty host.
    if (host.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 ||
        value > 65535)
        return std::nullopt;
    return PortSetting{PortSetting::Kind::Rfc2217, std::string(host), static_cast<uint16_t>(value)};
}

}  // namespace

std::optional<PortSetting> parsePortSetting(std::string_view text) {
    if (text == "usb") return PortSetting{PortSetting::Kind::Usb, {}, 0};
    if (text == "demo") return PortSetting{PortSetting::Kind::Demo, {}, 0};
    std::string_view rest = text;
    // An empty remainder, as in "usb:", matches none of the later prefixes and ends as nullopt.
    if (consumePrefix(rest, "usb:") && !rest.empty())
        return PortSetting{PortSetting::Kind::Usb, std::string(rest), 0};
    rest = text;
    if (consumePrefix(rest, "tty:") && !rest.empty())
        return PortSetting{PortSetting::Kind::Tty, std::string(rest), 0};
    rest = text;
    if (consumePrefix(rest, "demo:") && !rest.empty())
        return PortSetting{PortSetting::Kind::Demo, std::string(rest), 0};
    rest = text;
    if (consumePrefix(rest, "rfc2217://")) return parseRfc2217(rest);
    return std::nullopt;
}

}  // namespace hd
