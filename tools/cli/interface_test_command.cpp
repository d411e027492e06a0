// interface-test: the interface's self-test, for the first use at a workshop
// and for a fault report: the device, the echo time of a K-line byte and the
// command packet under the DTR strobe.

#include <cstdio>
#include <string>

#include "link/port/clock.h"
#include "link/port/interface_check.h"
#include "tools/cli/command_context.h"

namespace hd::cli {
namespace {

// Milliseconds as the program shows values: with a decimal comma.
std::string milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    std::string shown = text;
    const auto point = shown.find('.');
    if (point != std::string::npos) shown[point] = ',';
    return shown + " ms";
}

std::string deviceLine(const PortDescription& port) {
    std::string line = "Interfejs: " + port.backend;
    if (!port.device.empty()) line += " \"" + port.device + "\"";
    if (!port.serialNumber.empty()) line += ", numer seryjny " + port.serialNumber;
    return line;
}

std::string verdictText(const InterfaceCheck& check) {
    switch (check.verdict) {
        case InterfaceVerdict::Ok:
            return "Interfejs działa poprawnie.";
        case InterfaceVerdict::SlowEcho:
            return "Uwaga: echo bajtu linii K wraca po " + milliseconds(check.echo.medianMs) +
                   ", a powinno po kilku ms. Z takim opóźnieniem protokoły linii K nie "
                   "dotrzymają czasów: timer opóźnienia układu FTDI musi wynosić 1 ms.";
        case InterfaceVerdict::EchoMissing:
            return "Brak echa bajtów linii K. Interfejs musi być podłączony do gniazda "
                   "diagnostycznego pojazdu i zasilany z niego (zapłon włączony).";
        case InterfaceVerdict::CommandRelayed:
            return "Interfejs nie przyjął pakietu polecenia: wrócił jako bajty linii K. "
                   "Sygnał DTR nie dociera do interfejsu.";
    }
    return "";
}

}  // namespace

ExitStatus interfaceTestCommand(CommandContext& c) {
    nlohmann::json& doc = c.out.document();
    try {
        c.driver.openInterface();
    } catch (const CommandFailure& failure) {
        // A script reads the verdict from the document in this case too.
        doc["verdict"] = "not-opened";
        doc["message"] = failure.what();
        Output::error(failure.what());
        return failure.status();
    }
    // This thread does the protocol work here, as the session thread does for
    // the other commands: on simulated time its waits are protocol time.
    const clock::Participant protocolWork;
    const InterfaceCheck check = checkInterface(c.driver.port());
    doc["backend"] = check.port.backend;
    doc["device"] = check.port.device;
    if (!check.port.serialNumber.empty()) doc["serialNumber"] = check.port.serialNumber;
    if (check.port.latencyTimerMs) doc["latencyTimerMs"] = *check.port.latencyTimerMs;
    const EchoTimes& echo = check.echo;
    doc["echo"] = {{"sent", echo.sent}, {"answered", echo.answered}};
    if (echo.answered > 0) {
        doc["echo"]["minMs"] = echo.minMs;
        doc["echo"]["medianMs"] = echo.medianMs;
        doc["echo"]["maxMs"] = echo.maxMs;
    }
    if (check.commandTaken) doc["commandTaken"] = *check.commandTaken;
    doc["verdict"] = verdictName(check.verdict);
    doc["message"] = verdictText(check);

    c.out.line(deviceLine(check.port));
    if (check.port.latencyTimerMs)
        c.out.line("Timer opóźnienia układu: " + std::to_string(*check.port.latencyTimerMs) +
                   " ms");
    std::string echoLine =
        "Echo bajtu linii K przy aktywnym DTR: " + std::to_string(echo.answered) + " z " +
        std::to_string(echo.sent);
    if (echo.answered > 0)
        echoLine += ", czas " + milliseconds(echo.minMs) + " / " + milliseconds(echo.medianMs) +
                    " / " + milliseconds(echo.maxMs) + " (najkrótszy / mediana / najdłuższy)";
    c.out.line(echoLine);
    if (check.commandTaken)
        c.out.line(std::string("Pakiet polecenia pod DTR: ") +
                   (*check.commandTaken ? "przyjęty" : "nieprzyjęty"));
    c.out.line(verdictText(check));
    const bool works =
        check.verdict == InterfaceVerdict::Ok || check.verdict == InterfaceVerdict::SlowEcho;
    return works ? ExitDone : ExitNoAnswer;
}

}  // namespace hd::cli
