// slow-codes read|clear: the blink codes of old units, read or cleared by the
// interface alone, one interface-only run per step as on the slow-code screen.

#include "data/fault_texts.h"
#include "tools/cli/command_context.h"

namespace hd::cli {
namespace {

constexpr uint8_t kLineConfigSeparate = 0xBE;
constexpr uint8_t kLineConfigJoined = 0x9C;  // the K and L lines joined
// A unit that keeps reporting codes is left after this many.
constexpr int kMaxCodes = 100;
constexpr const char* kEndCode = "0000";

}  // namespace

ExitStatus slowCodesCommand(CommandContext& c) {
    const std::string& mode = c.line.arguments.at(0);
    if (mode != "read" && mode != "clear")
        throw usageError("Nieprawidłowy tryb kodów wolnych: " + mode + " (read, clear)");
    const bool clearing = mode == "clear";
    const auto timeText = c.line.option("--time");
    const uint32_t seconds = timeText ? parseNumber(*timeText, 5, 15, "--time") : 5;
    if (seconds % 5 != 0) throw usageError("Czas zwarcia: 5, 10 lub 15 sekund");

    SessionDriver& d = c.driver;
    DiagSession& s = d.session();
    s.slowLineConfig = c.line.has("--join-kl") ? kLineConfigJoined : kLineConfigSeparate;
    s.slowShortTime = seconds * 1000;

    d.startInterfaceRun(clearing ? SlowClearCodes : SlowReadStart);
    const PostedEvent setUp = d.waitFor({EvSlowLineReady, EvSlowClearSent, EvSlowFailed});
    if (setUp.code == EvSlowFailed)
        throw CommandFailure(ExitNoAnswer, clearing
                                               ? "Wystąpił problem podczas kasowania kodów błędów"
                                               : "Wystąpił problem z odczytem kodów błędów");

    nlohmann::json& codes = c.out.document()["codes"] = nlohmann::json::array();
    for (int n = 0; n < kMaxCodes; ++n) {
        d.startInterfaceRun(SlowReadCodes);
        const PostedEvent event = d.waitFor({EvSlowCodeEnd, EvSlowNoAnswer, EvSlowBadSignal});
        if (event.code == EvSlowBadSignal)
            throw CommandFailure(ExitNoAnswer, "Nieprawidłowy sygnał ze sterownika!");
        if (event.code == EvSlowNoAnswer) {
            // Clearing ends with the unit falling silent once its memory is empty.
            if (!clearing) throw CommandFailure(ExitNoAnswer, "Brak odpowiedzi sterownika!");
            c.out.line("Kody błędów zostały skasowane!");
            break;
        }
        const std::string code = slowCodeKey(event.results.slowDigits);
        if (code == kEndCode) {
            c.out.line(clearing ? "Koniec kasowania kodów błędów!"
                                : "Koniec odczytu kodów błędów!");
            break;
        }
        codes.push_back(code);
        c.out.line(slowCodeLine(code, c.programDir));
    }
    c.out.line("Liczba kodów błędów: " + std::to_string(codes.size()));
    return ExitDone;
}

}  // namespace hd::cli
