#include "link/port_setting.h"

#include <gtest/gtest.h>

#include "link/link_port.h"
#include "ports/port_factory.h"

namespace hd {
namespace {

using Kind = PortSetting::Kind;

TEST(PortSetting, ParsesEveryKindOfPort) {
    const struct {
        const char* text;
        PortSetting expected;
    } cases[] = {
        {"usb", {Kind::Usb, "", 0}},
        {"usb:VAG Interface A", {Kind::Usb, "VAG Interface A", 0}},
        {"tty:/dev/ttyUSB0", {Kind::Tty, "/dev/ttyUSB0", 0}},
        {"rfc2217://192.168.1.20:4001", {Kind::Rfc2217, "192.168.1.20", 4001}},
        {"rfc2217://[::1]:7000", {Kind::Rfc2217, "::1", 7000}},
        {"demo", {Kind::Demo, "", 0}},
        {"demo:/tmp/car.json", {Kind::Demo, "/tmp/car.json", 0}},
    };
    for (const auto& c : cases) {
        const auto parsed = parsePortSetting(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(PortSetting, RejectsWhatNamesNoPort) {
    for (const char* text :
         {"", "USB", "com1", "usb:", "tty:", "demo:", "rfc2217://host", "rfc2217://:80",
          "rfc2217://host:0", "rfc2217://host:65536", "rfc2217://host:12x", "rfc2217://[::1:80"}) {
        EXPECT_FALSE(parsePortSetting(text)) << text;
    }
}

TEST(OpenLinkPort, FailsCleanlyOnAPortThatCannotBeOpened) {
    LinkPort port;
    std::string error;
    for (const char* setting : {"nonsense", "tty:/nonexistent/ttyUSB9", "demo:/nonexistent.json",
                                "rfc2217://127.0.0.1:1", "usb:No Such Interface"}) {
        EXPECT_FALSE(openLinkPort(port, setting, &error)) << setting;
        EXPECT_FALSE(error.empty()) << setting;
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.readByte(10), -1);
    }
}

}  // namespace
}  // namespace hd
