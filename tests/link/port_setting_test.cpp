/*
 * Table-driven checks of two entry points. parsePortSetting turns a setting text into a kind, a
 * name or host, and a port number. openLinkPort must fail on each bad or unreachable setting with
 * a message of its own, and leave the one shared LinkPort closed after every case.
 */
#include "link/port/port_setting.h"

#include <gtest/gtest.h>

#include "link/port/link_port.h"
#include "ports/port_factory.h"

namespace hd {
namespace {

using Kind = PortSetting::Kind;

TEST(PortSetting, ParsesEveryKindOfPort) {
    // The usb and demo kinds may stand bare with an empty name. The brackets around an IPv6 host
    // are stripped. The number stays 0 for every kind except rfc2217.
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
        // ASSERT_TRUE ends the whole test at the first text that fails to parse, so *parsed is
        // never read from an empty result.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(PortSetting, RejectsWhatNamesNoPort) {
    // Case matters ("USB" fails), and a prefix with nothing after it fails. An rfc2217 setting
    // needs a host, a closing bracket and an all-digit port; 0 and 65536 are both refused.
    for (const char* text :
         {"", "USB", "com1", "usb:", "tty:", "demo:", "rfc2217://host", "rfc2217://:80",
          "rfc2217://host:0", "rfc2217://host:65536", "rfc2217://host:12x", "rfc2217://[::1:80"}) {
        EXPECT_FALSE(parsePortSetting(text)) << text;
    }
}

// Each kind of port fails with a Polish message of its own, naming the port;
// the technical reason follows in parentheses.
TEST(OpenLinkPort, FailsCleanlyWithAMessageThatFitsTheKindOfPort) {
    // One port serves every case, so a failed open that left anything behind would show up in a
    // later case.
    LinkPort port;
    const struct {
        const char* setting;
        const char* message;
    } cases[] = {
        {"nonsense", "Nieznane ustawienie portu: nonsense (usb, usb:OPIS"},
        {"tty:/nonexistent/ttyUSB9",
         "Nie udało się otworzyć portu szeregowego /nonexistent/ttyUSB9. Urządzenie nie istnieje"},
        {"tty:/dev/null",
         "Nie udało się otworzyć portu szeregowego /dev/null. Urządzenie nie jest portem "
         "szeregowym lub jest zajęte przez inny program.\nPort: tty:/dev/null (/dev/null: not a "
         "serial port)"},
        {"demo:/nonexistent.json",
         "Nie udało się odczytać profilu pojazdu /nonexistent.json: plik nie istnieje."},
        {"rfc2217://127.0.0.1:1", "Nie udało się połączyć z portem sieciowym 127.0.0.1:1. "},
        {"usb:No Such Interface",
         "Nie udało się otworzyć portu komunikacyjnego USB. Interfejs nie jest podłączony do "
         "komputera lub nie zainstalowano poprawnie sterowników!\nPort: usb:No Such Interface ("},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(openLinkPort(port, c.setting, &message)) << c.setting;
        // Only the start of the message is compared, because the reason after it comes from the
        // system and varies.
        EXPECT_TRUE(message.starts_with(c.message)) << message;
        // Only usb settings may point the user at drivers; every other kind must keep that word
        // out of its message.
        if (!std::string_view(c.setting).starts_with("usb")) {
            EXPECT_EQ(message.find("sterowników"), std::string::npos) << message;
        }
        EXPECT_FALSE(port.isOpen());
        // A closed port answers a read with -1 rather than waiting out the 10 ms.
        EXPECT_EQ(port.readByte(10), -1);
    }
}

}  // namespace
}  // namespace hd
