#pragma once
// Opening the interface port named by a port setting.

#include <string>
#include <string_view>

#include "link/port/link_port.h"

namespace hd {

// What the program says when the USB interface cannot be opened.
inline constexpr std::string_view kUsbPortFailedMessage =
    "Nie udało się otworzyć portu komunikacyjnego USB. Interfejs nie jest podłączony do "
    "komputera lub nie zainstalowano poprawnie sterowników!";

// Opens `port` on the interface the setting names ("usb", "tty:...",
// "rfc2217://...", "demo[:FILE]"). False when the setting is unknown or the
// interface cannot be opened; `message` then says so for the user, in Polish
// and in words that fit the kind of port (a USB interface, a serial device, a
// network port, a vehicle profile), naming the port, with the technical
// reason in parentheses. The protocol trace gets the technical reason.
bool openLinkPort(LinkPort& port, std::string_view setting, std::string* message = nullptr);

// The user's message for a setting that names no kind of port.
std::string unknownPortSettingMessage(std::string_view setting);

}  // namespace hd
