/*
 * Turns the argument list into a CommandLine in one left-to-right pass. Global options are taken
 * wherever they stand, the first bare word becomes the command and later bare words become its
 * arguments. Any other -- option is checked against the table entry of the command already seen.
 * After the pass the argument count and the --method value are checked, unless help was asked for.
 * Every rejection is thrown as a usage error, which main ends with status 64; the address and
 * number parsers used by the commands fail the same way.
 */
#include "tools/cli/command_line.h"

#include <algorithm>
#include <charconv>

#include "tools/cli/exit_status.h"

namespace hd::cli {
namespace {

// One command's grammar: the positional arguments must number from minArguments to maxArguments, a
// value option consumes the following word, and a flag stands alone and is stored with an empty
// value.
struct CommandSpec {
    std::string_view name;
    size_t minArguments;
    size_t maxArguments;
    std::vector<std::string_view> valueOptions;
    std::vector<std::string_view> flags;
};

// Scanning takes any number of addresses; no more than the catalogue holds.
constexpr size_t kMaxScanAddresses = 255;
// A live reading of generic OBD-II shows at most this many PIDs at once.
constexpr size_t kMaxObdPids = 12;

// Built once, on the first call. scan accepts 0 to 255 addresses; obd takes its subcommand name
// plus up to 12 PIDs, so 1 to 13 arguments.
const std::vector<CommandSpec>& commandSpecs() {
    static const std::vector<CommandSpec> specs{
        {"identify", 1, 1, {}, {}},
        {"faults", 1, 1, {}, {}},
        {"clear-faults", 1, 1, {}, {}},
        {"block", 2, 2, {"--samples", "--csv"}, {}},
        {"basic-setting", 2, 2, {"--samples", "--csv"}, {}},
        {"readiness", 1, 1, {}, {}},
        {"single-reading", 2, 2, {"--samples"}, {}},
        {"adaptation", 2, 2, {"--test", "--save"}, {}},
        {"login", 2, 2, {}, {}},
        {"coding", 2, 2, {"--wsc", "--importer", "--device"}, {}},
        {"output-tests", 1, 1, {"--element"}, {}},
        {"extended-id", 1, 1, {}, {}},
        {"scan", 0, kMaxScanAddresses, {}, {"--faults"}},
        {"slow-codes", 1, 1, {"--time"}, {"--join-kl"}},
        {"interface-test", 0, 0, {}, {}},
        {"obd", 1, 1 + kMaxObdPids, {"--samples", "--csv"}, {"--yes"}},
    };
    return specs;
}

// Linear search by name. An unknown command is reported here, so it surfaces either at its first
// command option or after the whole pass.
const CommandSpec& specOf(std::string_view command) {
    const auto& specs = commandSpecs();
    const auto spec = std::ranges::find(specs, command, &CommandSpec::name);
    if (spec == specs.end()) throw usageError("Nieznane polecenie: " + std::string(command));
    return *spec;
}

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// Beyond these every protocol wait would round to nothing, or last for hours.
constexpr double kMinTimeScale = 0.1;
constexpr double kMaxTimeScale = 1000;

// The whole text must parse as a number: "2" gives 2 and "1e3" gives 1000, while "2x", "0.05" and
// "5000" are rejected. The test is written as !(scale >= min) so that a NaN, which fails every
// comparison, is rejected too.
double parseTimeScale(const std::string& text) {
    double scale = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (error != std::errc() || end != text.data() + text.size() || !(scale >= kMinTimeScale) ||
        scale > kMaxTimeScale)
        throw usageError("Nieprawidłowa wartość --time-scale: " + text + " (0.1-1000)");
    return scale;
}

}  // namespace

// Returns a copy: the empty string for a flag, nothing when the option was not given.
std::optional<std::string> CommandLine::option(std::string_view name) const {
    const auto found = options.find(name);
    if (found == options.end()) return std::nullopt;
    return found->second;
}

CommandLine parseCommandLine(std::span<const std::string> args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next word as the value of arg and advances i past it, so the loop does not see
        // that word again. The word is taken even if it starts with --, so "--port --json" sets
        // the port to "--json".
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw usageError("Brak wartości opcji " + arg);
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--json") {
            line.json = true;
        } else if (arg == "--port") {
            line.port = value();
        } else if (arg == "--method") {
            line.method = value();
        } else if (arg == "--time-scale") {
            line.timeScale = parseTimeScale(value());
        } else if (arg == "--trace") {
            line.tracePath = value();
        } else if (arg == "--simulated-time") {
            line.simulatedTime = true;
        } else if (arg.starts_with("--")) {
            // Command options need the command already known: in "--samples 5 block 01 2" the
            // --samples is rejected as unknown.
            if (line.command.empty()) throw usageError("Nieznana opcja: " + arg);
            const CommandSpec& spec = specOf(line.command);
            if (contains(spec.valueOptions, arg))
                line.options[arg] = value();
            else if (contains(spec.flags, arg))
                line.options[arg] = "";
            else
                throw usageError("Polecenie " + line.command + " nie ma opcji " + arg);
        } else if (line.command.empty()) {
            // Whether this command exists is checked only when specOf is first called.
            line.command = arg;
        } else {
            line.arguments.push_back(arg);
        }
    }
    // Help skips every later check, so "--help" with no command or with a wrong argument count
    // still prints the usage.
    if (line.help) return line;
    if (line.command.empty()) throw usageError("Brak polecenia");
    const CommandSpec& spec = specOf(line.command);
    // For example "block 01" has one argument against a minimum of two and is rejected.
    if (line.arguments.size() < spec.minArguments || line.arguments.size() > spec.maxArguments)
        throw usageError("Nieprawidłowa liczba argumentów polecenia " + line.command);
    // Only a given --method is checked; when it is absent, the choice stays open for the run
    // settings.
    if (line.method && *line.method != "kwp" && *line.method != "can" && *line.method != "both")
        throw usageError("Nieprawidłowa wartość --method: " + *line.method + " (kwp, can, both)");
    return line;
}

// Hexadecimal in either letter case, at most two digits so the value fits a byte, and zero
// refused. "1f" gives 0x1F, "100" and "00" are rejected, and "0x1F" fails on its length and
// because parsing stops at the x.
uint8_t parseAddress(std::string_view text) {
    unsigned address = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), address, 16);
    if (text.empty() || text.size() > 2 || error != std::errc() ||
        end != text.data() + text.size() || address == 0)
        throw usageError("Nieprawidłowy adres sterownika: " + std::string(text) +
                         " (szesnastkowo, 01-FF)");
    return static_cast<uint8_t>(address);
}

// Decimal without sign or spaces; a value beyond uint32_t fails as out of range.
// parseNumber("300", 0, 255, "blok") throws with the range 0-255 in the message.
uint32_t parseNumber(std::string_view text, uint32_t min, uint32_t max, std::string_view what) {
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < min ||
        number > max)
        throw usageError("Nieprawidłowa wartość (" + std::string(what) + "): " + std::string(text) +
                         " (zakres " + std::to_string(min) + "-" + std::to_string(max) + ")");
    return number;
}

const char* usageText() {
    return R"(Użycie: harmodyne-cli [--port PORT] [--method kwp|can|both] [--json] [--time-scale F]
                     [--trace PLIK] POLECENIE ...
  --port PORT       usb, usb:OPIS, tty:URZĄDZENIE, rfc2217://HOST:PORT, demo, demo:PLIK
                    (domyślnie "Port" z pliku konfiguracji, inaczej usb)
  --method          sposób połączenia: kwp (Tylko KWP), can (Tylko CAN), both (CAN i KWP)
                    (domyślnie "Sposób" z pliku konfiguracji, inaczej CAN i KWP)
  --json            wynik jako jeden dokument JSON
  --time-scale F    czas protokołu F razy szybszy (tylko z portem demo)
  --trace PLIK      ślad protokołu do zgłoszenia błędu: każdy bajt w obu kierunkach,
                    każda zmiana DTR i każde czyszczenie bufora z czasem w mikrosekundach
Polecenia (ADRES szesnastkowo, jak na ekranie wyboru sterownika):
  identify ADRES
  faults ADRES
  clear-faults ADRES
  block ADRES BLOK [--samples N] [--csv PLIK]
  basic-setting ADRES BLOK [--samples N] [--csv PLIK]
  readiness ADRES
  single-reading ADRES KANAŁ [--samples N]
  adaptation ADRES KANAŁ [--test WARTOŚĆ] [--save WARTOŚĆ]
  login ADRES KOD
  coding ADRES WARTOŚĆ [--wsc N] [--importer N] [--device N]
  output-tests ADRES [--element H,L]
  extended-id ADRES
  scan [--faults] [ADRES ...]
  slow-codes read|clear [--time 5|10|15] [--join-kl]
  obd detect|codes|freeze|readiness|info|tests
  obd clear [--yes]  pyta o zgodę (--yes: bez pytania, np. w skrypcie)
  obd live PID... [--samples N] [--csv PLIK]
                    ogólna diagnostyka OBD-II / EOBD (SAE J1979) na CAN lub linii K;
                    PID szesnastkowo (0C 0D 05), najwyżej 12
  interface-test    sprawdza interfejs: urządzenie, czas echa bajtu linii K przy aktywnym
                    DTR i przyjęcie pakietu polecenia (ostrzega przy zbyt wolnym echu)
  --csv PLIK        odczyty zapisane również jako tabela CSV dla arkusza kalkulacyjnego
                    (czas w sekundach od pierwszego zapytania, kolumna na każdą wartość)
Kody wyjścia: 0 wykonano, 1 sterownik odmówił, 2 brak odpowiedzi lub utrata połączenia
  (interface-test: brak echa lub pakiet polecenia nieprzyjęty),
  3 nie udało się otworzyć interfejsu, 64 nieprawidłowe użycie,
  73 nie udało się zapisać pliku.
)";
}

}  // namespace hd::cli
