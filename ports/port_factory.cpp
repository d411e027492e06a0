/*
 * Turns a parsed port setting into a backend, opens the link port on it and, on failure, builds a
 * Polish message for the user that fits the port kind. openLinkPort drives the flow through
 * parsePortSetting, makeBackend and LinkPort::open; the technical reason they leave in `reason`
 * goes to the trace. failureMessage composes the user text from the setting, that reason and any
 * vehicle-profile fault the demo loader reported. The other helpers only build texts for it.
 */
#include "ports/port_factory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "link/port/ftdi_backend.h"
#include "link/port/port_setting.h"
#include "link/port/rfc2217_backend.h"
#include "link/port/tty_backend.h"
#include "sim/sim_port_backend.h"

namespace hd {
namespace {

// Only the demo kind can return null here: its loader fills `error` and `fault`, and a missing
// interface becomes a null backend.
std::unique_ptr<PortBackend> makeBackend(const PortSetting& setting, std::string& error,
                                         sim::ProfileFault& fault) {
    switch (setting.kind) {
        case PortSetting::Kind::Usb:
            return std::make_unique<FtdiBackend>(setting.target);
        case PortSetting::Kind::Tty:
            return std::make_unique<TtyBackend>(setting.target);
        case PortSetting::Kind::Rfc2217:
            return std::make_unique<Rfc2217Backend>(setting.target, setting.tcpPort);
        case PortSetting::Kind::Demo: {
            auto interface = sim::demoInterface(setting.target, error, &fault);
            if (!interface) return nullptr;
            return std::make_unique<sim::SimPortBackend>(std::move(interface));
        }
    }
    // Reached only for a kind outside the four cases.
    return nullptr;
}

// An empty detail gives an empty text, so callers can always append the result.
std::string inParentheses(const std::string& detail) {
    return detail.empty() ? std::string() : " (" + detail + ")";
}

// "oczekiwano ..." for the profile checks' usual "must be ..." texts; empty
// for any other.
std::string expectedValue(const std::string& detail) {
    // Matched by prefix in table order; the first match wins.
    static const std::pair<std::string_view, std::string_view> kKinds[] = {
        {"must be a whole number from ", "liczba całkowita od "},
        {"must be a count", "liczba całkowita nieujemna"},
        {"must be a text", "tekst"},
        {"must be a list", "lista"},
        {"must be true or false", "true lub false"},
        {"must be hexadecimal bytes", "bajty szesnastkowo, np. \"01 8A\""},
        {"must be an object", "obiekt"},
        {"must hold objects", "obiekt"},
    };
    for (const auto& [english, polish] : kKinds) {
        if (!detail.starts_with(english)) continue;
        std::string text = "oczekiwano: " + std::string(polish);
        // Only the range prefix keeps the detail's tail: "must be a whole number from 1 to 10"
        // becomes "oczekiwano: liczba całkowita od 1 do 10".
        if (english.ends_with("from ")) {
            // "A to B" becomes "A do B".
            std::string range = detail.substr(english.size());
            if (const size_t to = range.find(" to "); to != std::string::npos)
                range.replace(to, 4, " do ");
            text += range;
        }
        return text;
    }
    return {};
}

// Maps the errno from opening the profile file to a Polish reason; codes without a case get the
// system's text in parentheses, or nothing when the code is 0.
std::string openErrorText(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "plik nie istnieje";
        case EACCES:
        case EPERM:
            return "brak uprawnień do odczytu pliku";
        case EISDIR:
            return "to jest folder, nie plik";
        default:
            return "nie można otworzyć pliku" +
                   inParentheses(error != 0 ? std::strerror(error) : std::string());
    }
}

std::string profileFaultText(const sim::ProfileFault& fault, const std::string& error) {
    using Kind = sim::ProfileFault::Kind;
    switch (fault.kind) {
        case Kind::CannotOpen:
            return openErrorText(fault.openError);
        case Kind::Syntax:
            return "nieprawidłowy zapis JSON w wierszu " + std::to_string(fault.line) +
                   " (kolumna " + std::to_string(fault.column) + ": " + fault.detail + ")";
        case Kind::MissingKey:
            return "brak wymaganego klucza (" + fault.key + ")";
        case Kind::WrongValue: {
            if (fault.detail == "the profile is not a JSON object")
                return "plik nie zawiera obiektu JSON";
            const std::string expected = expectedValue(fault.detail);
            // Without a key the raw detail is shown; with a key, a recognised detail becomes the
            // expected kind and any other is shown beside the key.
            if (fault.key.empty()) return "nieprawidłowa wartość (" + fault.detail + ")";
            if (expected.empty())
                return "nieprawidłowa wartość klucza (" + fault.key + ": " + fault.detail + ")";
            return "nieprawidłowa wartość klucza, " + expected + " (" + fault.key + ")";
        }
        case Kind::None:
            break;
    }
    // Kind::None and any kind outside the cases fall back to the technical error, in parentheses
    // when it is not empty.
    return "nieznany błąd" + inParentheses(error);
}

// Why a serial device could not be opened, as far as the file system tells.
std::string ttyFailureText(const std::string& path) {
    // The error_code overload keeps exists() from throwing; a failed check counts as a missing
    // device.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored))
        return "Urządzenie nie istnieje: interfejs nie jest podłączony do komputera lub ma inną "
               "nazwę.";
    // access() checks read and write permission for the process's real user.
    if (::access(path.c_str(), R_OK | W_OK) != 0)
        return "Brak uprawnień do urządzenia: użytkownik musi należeć do grupy, której ono "
               "podlega (zwykle dialout).";
    return "Urządzenie nie jest portem szeregowym lub jest zajęte przez inny program.";
}

// `text` is the setting as the user wrote it, shown on its own line; `reason` is the technical
// cause.
std::string failureMessage(const PortSetting& setting, std::string_view text,
                           const std::string& reason, const sim::ProfileFault& fault) {
    const std::string port = "\nPort: " + std::string(text);
    switch (setting.kind) {
        case PortSetting::Kind::Usb:
            return std::string(kUsbPortFailedMessage) + port + inParentheses(reason);
        case PortSetting::Kind::Tty:
            return "Nie udało się otworzyć portu szeregowego " + setting.target + ". " +
                   ttyFailureText(setting.target) + port + inParentheses(reason);
        case PortSetting::Kind::Rfc2217:
            return "Nie udało się połączyć z portem sieciowym " + setting.target + ":" +
                   std::to_string(setting.tcpPort) +
                   ". Serwer portu nie działa, jest nieosiągalny lub odmówił połączenia." + port +
                   inParentheses(reason);
        case PortSetting::Kind::Demo: {
            // An empty demo target names the default profile file.
            const std::string file =
                setting.target.empty() ? sim::defaultDemoProfilePath() : setting.target;
            // Without a profile fault the generic simulated-interface text with the reason is
            // used; with one, the profile file and the fault's own text.
            if (fault.kind == sim::ProfileFault::Kind::None)
                return "Nie udało się otworzyć symulowanego interfejsu." + port +
                       inParentheses(reason);
            return "Nie udało się odczytać profilu pojazdu " + file + ": " +
                   profileFaultText(fault, reason) + ".";
        }
    }
    return reason;
}

}  // namespace

std::string unknownPortSettingMessage(std::string_view setting) {
    return "Nieznane ustawienie portu: " + std::string(setting) +
           " (usb, usb:OPIS, tty:URZĄDZENIE, rfc2217://HOST:PORT, demo, demo:PLIK)";
}

// On failure the port is closed and `message` holds the user text; on success it receives an empty
// string when one is asked for.
bool openLinkPort(LinkPort& port, std::string_view setting, std::string* message) {
    std::string reason;
    std::string userMessage;
    const auto parsed = parsePortSetting(setting);
    bool opened = false;
    if (!parsed) {
        reason = "unknown port setting \"" + std::string(setting) + "\"";
        userMessage = unknownPortSettingMessage(setting);
    } else {
        sim::ProfileFault fault;
        auto backend = makeBackend(*parsed, reason, fault);
        // The port is opened only when a backend was built; a null backend leaves `opened` false
        // with makeBackend's reason.
        if (backend) opened = port.open(std::move(backend), &reason);
        if (!opened) {
            userMessage = failureMessage(*parsed, setting, reason, fault);
            // The user message is built before this fallback, so an empty reason adds no
            // parentheses to it while the trace still gets a reason.
            if (reason.empty())
                reason = "cannot open the interface \"" + std::string(setting) + "\"";
        }
    }
    // The port is closed after any failure: an unknown setting, no backend or a failed open.
    if (!opened) port.close();
    // The trace gets the opened note or the technical reason, never the user message.
    port.noteInTrace(opened ? "port " + std::string(setting) + " opened" : reason);
    if (message) *message = userMessage;
    return opened;
}

}  // namespace hd
