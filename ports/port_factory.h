#pragma once
// Opening the interface port named by a port setting.

#include <string>
#include <string_view>

#include "link/link_port.h"

namespace hd {

// Opens `port` on the interface the setting names ("usb", "tty:...",
// "rfc2217://...", "demo[:FILE]"). False, with a reason in `error` for logs,
// when the setting is unknown or the interface cannot be opened.
bool openLinkPort(LinkPort& port, std::string_view setting, std::string* error = nullptr);

}  // namespace hd
