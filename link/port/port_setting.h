#pragma once
// Which interface the program talks to, chosen by the configuration key "Port"
// of section "Połączenie" or the --port option:
//   usb              the first FTDI device (the default)
//   usb:DESCRIPTION  the FTDI device with this description
//   tty:/dev/ttyUSB0 a kernel serial device
//   rfc2217://HOST:PORT  a network serial port (RFC 2217)
//   demo             the built-in simulated interface with the demo vehicle
//   demo:FILE        the simulated interface with the vehicle profile FILE

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hd {

struct PortSetting {
    enum class Kind { Usb, Tty, Rfc2217, Demo };
    Kind kind = Kind::Usb;
    std::string target;  // description, device path, host name or profile file
    uint16_t tcpPort = 0;

    bool operator==(const PortSetting&) const = default;
};

inline constexpr std::string_view kDefaultPortSetting = "usb";

// nullopt for a setting that names no known kind of port.
std::optional<PortSetting> parsePortSetting(std::string_view text);

}  // namespace hd
