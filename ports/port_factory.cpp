#include "ports/port_factory.h"

#include "link/ftdi_backend.h"
#include "link/port_setting.h"
#include "link/rfc2217_backend.h"
#include "link/tty_backend.h"
#include "sim/sim_port_backend.h"

namespace hd {
namespace {

std::unique_ptr<PortBackend> makeBackend(const PortSetting& setting, std::string& error) {
    switch (setting.kind) {
        case PortSetting::Kind::Usb:
            return std::make_unique<FtdiBackend>(setting.target);
        case PortSetting::Kind::Tty:
            return std::make_unique<TtyBackend>(setting.target);
        case PortSetting::Kind::Rfc2217:
            return std::make_unique<Rfc2217Backend>(setting.target, setting.tcpPort);
        case PortSetting::Kind::Demo: {
            auto interface = sim::demoInterface(setting.target, error);
            if (!interface) return nullptr;
            return std::make_unique<sim::SimPortBackend>(std::move(interface));
        }
    }
    return nullptr;
}

}  // namespace

bool openLinkPort(LinkPort& port, std::string_view setting, std::string* error) {
    std::string reason;
    const auto parsed = parsePortSetting(setting);
    bool opened = false;
    if (!parsed) {
        reason = "unknown port setting \"" + std::string(setting) + "\"";
    } else {
        auto backend = makeBackend(*parsed, reason);
        if (backend) opened = port.open(std::move(backend), &reason);
        if (!opened && reason.empty())
            reason = "cannot open the interface \"" + std::string(setting) + "\"";
    }
    if (!opened) port.close();
    port.noteInTrace(opened ? "port " + std::string(setting) + " opened" : reason);
    if (error) *error = reason;
    return opened;
}

}  // namespace hd
