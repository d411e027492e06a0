/*
 * Holds the table of mode 01 PID definitions and decodes PID data with it. buildTable fills the
 * table once, sorted by PID, on the first call to findPid, and pidDataLength, pidName and
 * decodePid all look definitions up there. decodePid reads each Scaled field as raw * factor +
 * offset, then lets an optional text decoder append bit-field or enumeration texts.
 * decodePidAnswer cuts a whole mode 01 or 02 answer into PIDs using the table's lengths.
 * idsFromBitmap turns a supported-PIDs bitmap into ids, both for the bitmap decoder and for
 * callers.
 */
#include "data/obd/obd_pids.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "data/obd/obd_codes.h"
#include "data/obd/obd_readiness.h"

namespace hd::obd {

namespace {

// A value read from `width` bytes starting at byte `first` (A = 0), as
// raw * factor + offset.
struct Scaled {
    std::string_view name;  // empty: the PID's own name
    // Bytes are read big-endian from first to first + width - 1. Every table entry ends within its
    // PID's length, which decodePid enforces exactly.
    uint8_t first = 0;
    uint8_t width = 1;
    double factor = 1;
    double offset = 0;
    std::string_view unit;
    // Digits after the point in the text that formatNumber produces.
    int decimals = 0;
    // Only honoured for two-byte fields, which readRaw reinterprets as int16_t.
    bool isSigned = false;
};

using TextDecoder = void (*)(uint8_t pid, std::span<const uint8_t> data,
                             std::vector<ObdValue>& values);

// One table entry. length is the exact number of data bytes decodePid accepts. The scaled values
// are emitted first, then decodeText appends its own; either may be empty or null.
struct PidDefinition {
    uint8_t pid = 0;
    uint8_t length = 0;
    std::string name;
    std::vector<Scaled> scaled;
    TextDecoder decodeText = nullptr;
};

// Maps A = 0..255 onto 0..100 %: A = 128 gives 50.2 %.
constexpr double kPercentOf255 = 100.0 / 255;
// With the -100 offset the scale centres on A = 128: A = 0 gives -100 %, 128 gives 0 %, 255 gives
// 99.2 %.
constexpr double kTrimFactor = 100.0 / 128;
// A 16-bit raw value of 32768 gives a ratio of 1.0.
constexpr double kEquivalenceRatio = 2.0 / 65536;

// Oxygen sensors in the order of PIDs 14-1B, 24-2B and 34-3B (the two-bank layout of PID 13).
constexpr std::array<std::string_view, 8> kOxygenSensors{
    "rząd 1 czujnik 1", "rząd 1 czujnik 2", "rząd 1 czujnik 3", "rząd 1 czujnik 4",
    "rząd 2 czujnik 1", "rząd 2 czujnik 2", "rząd 2 czujnik 3", "rząd 2 czujnik 4"};

// Joins the names of the set bits, bit 0 first, with commas. Bits past the end of names, or with
// empty names, are ignored, and none is returned when nothing is named. Example with the
// fuel-system states: 0x02 gives only the closed-loop text.
std::string describeBits(uint8_t byte, std::span<const std::string_view> names,
                         std::string_view none) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if ((byte >> i & 1) == 0 || names[i].empty()) continue;
        if (!text.empty()) text += ", ";
        text += names[i];
    }
    return text.empty() ? std::string(none) : text;
}

// A value that has text only, with no number and no unit.
ObdValue textValue(std::string name, std::string text) {
    return {std::move(name), std::nullopt, "", std::move(text)};
}

// A code past the end of names, or one that lands on an empty name, becomes a reserved-value text
// carrying the number.
std::string enumerated(uint8_t code, std::span<const std::string_view> names) {
    if (code < names.size() && !names[code].empty()) return std::string(names[code]);
    return "wartość zarezerwowana (" + std::to_string(code) + ")";
}

// The PID itself is the bitmap's base, so PID 20 with data 80 00 00 01 lists "21 40".
void decodeSupportedBitmap(uint8_t pid, std::span<const uint8_t> data,
                           std::vector<ObdValue>& values) {
    std::string text;
    for (uint8_t id : idsFromBitmap(pid, data)) {
        if (!text.empty()) text += " ";
        text += hexByte(id);
    }
    values.push_back(textValue("Obsługiwane", text.empty() ? "żaden" : text));
}

void decodeMonitors(uint8_t pid, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    // A decoding failure does not fail the reading; its error text becomes the value's text
    // instead.
    const Decoded<MonitorStatus> status = decodeMonitorStatus(pid, data);
    values.push_back(textValue("Stan", status ? summarizeMonitors(*status.value) : status.error));
}

void decodeFreezeFrameCode(uint8_t, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    // 00 00 means no code stored the freeze frame.
    const bool none = data[0] == 0 && data[1] == 0;
    values.push_back(textValue("Kod", none ? "brak" : troubleCode(data[0], data[1])));
}

void decodeFuelSystem(uint8_t, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    constexpr std::array<std::string_view, 5> kStates{
        "pętla otwarta - silnik za zimny", "pętla zamknięta (sondy lambda)",
        "pętla otwarta - warunki jazdy", "pętla otwarta - usterka układu",
        "pętla zamknięta - usterka sondy lambda"};
    // Byte A is fuel system 1 and byte B is system 2, each a bit field over the five states.
    for (size_t system = 0; system < 2; ++system) {
        values.push_back(textValue("Układ " + std::to_string(system + 1),
                                   describeBits(data[system], kStates, "brak układu")));
    }
}

void decodeSecondaryAir(uint8_t, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    constexpr std::array<std::string_view, 4> kStates{
        "przed pierwszym katalizatorem", "za wlotem pierwszego katalizatora",
        "do atmosfery lub wyłączone", "pompa włączona na potrzeby diagnozy"};
    values.push_back(textValue("Stan", describeBits(data[0], kStates, "brak")));
}

void decodeSensorsTwoBanks(uint8_t, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    values.push_back(textValue("Sondy", describeBits(data[0], kOxygenSensors, "brak")));
}

void decodeSensorsFourBanks(uint8_t, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    constexpr std::array<std::string_view, 8> kSensors{
        "rząd 1 czujnik 1", "rząd 1 czujnik 2", "rząd 2 czujnik 1", "rząd 2 czujnik 2",
        "rząd 3 czujnik 1", "rząd 3 czujnik 2", "rząd 4 czujnik 1", "rząd 4 czujnik 2"};
    values.push_back(textValue("Sondy", describeBits(data[0], kSensors, "brak")));
}

void decodeOxygenSensor(uint8_t, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    // A counts in steps of 5 mV: A = 128 gives 0.640 V.
    const double volts = data[0] * 0.005;
    values.push_back({"Napięcie", volts, "V", formatNumber(volts, 3)});
    // B = 0xFF marks a sensor not used for trim; the trim value then has text but no number.
    if (data[1] == 0xFF) {
        values.push_back(textValue("Korekta krótkoterminowa", "sonda nie służy do korekty"));
        return;
    }
    const double trim = data[1] * kTrimFactor - 100;
    values.push_back({"Korekta krótkoterminowa", trim, "%", formatNumber(trim, 1)});
}

void decodeObdStandard(uint8_t, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    // Indexed by the byte value. The empty entries at 0, 22 and 27, and any value past 33, decode
    // as reserved.
    constexpr std::array<std::string_view, 34> kStandards{
        "",
        "OBD-II (CARB)",
        "OBD (EPA)",
        "OBD i OBD-II",
        "OBD-I",
        "pojazd nie spełnia wymagań OBD",
        "EOBD (Europa)",
        "EOBD i OBD-II",
        "EOBD i OBD",
        "EOBD, OBD i OBD-II",
        "JOBD (Japonia)",
        "JOBD i OBD-II",
        "JOBD i EOBD",
        "JOBD, EOBD i OBD-II",
        "pojazdy ciężkie, Euro IV B1",
        "pojazdy ciężkie, Euro V B2",
        "pojazdy ciężkie, EEV C",
        "diagnoza producenta silnika (EMD)",
        "EMD+",
        "OBD pojazdów ciężkich, częściowe (HD OBD-C)",
        "OBD pojazdów ciężkich (HD OBD)",
        "WWH OBD",
        "",
        "HD EOBD-I",
        "HD EOBD-I N",
        "HD EOBD-II",
        "HD EOBD-II N",
        "",
        "OBDBr-1 (Brazylia)",
        "OBDBr-2 (Brazylia)",
        "KOBD (Korea)",
        "IOBD I (Indie)",
        "IOBD II (Indie)",
        "HD EOBD-IV"};
    values.push_back(textValue("Norma", enumerated(data[0], kStandards)));
}

void decodeAuxiliaryInput(uint8_t, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    // Only bit 0 of A is read.
    values.push_back(textValue("Odbiór mocy (PTO)", (data[0] & 1) ? "aktywny" : "nieaktywny"));
}

void decodeFuelType(uint8_t, std::span<const uint8_t> data, std::vector<ObdValue>& values) {
    // Indexed by the byte value; 24 and above decode as reserved.
    constexpr std::array<std::string_view, 24> kFuels{"brak informacji",
                                                      "benzyna",
                                                      "metanol",
                                                      "etanol",
                                                      "olej napędowy",
                                                      "LPG",
                                                      "CNG",
                                                      "propan",
                                                      "elektryczny",
                                                      "dwupaliwowy: benzyna",
                                                      "dwupaliwowy: metanol",
                                                      "dwupaliwowy: etanol",
                                                      "dwupaliwowy: LPG",
                                                      "dwupaliwowy: CNG",
                                                      "dwupaliwowy: propan",
                                                      "dwupaliwowy: elektryczny",
                                                      "dwupaliwowy: elektryczny i spalinowy",
                                                      "hybryda: benzyna",
                                                      "hybryda: etanol",
                                                      "hybryda: olej napędowy",
                                                      "hybryda: elektryczny",
                                                      "hybryda: elektryczny i spalinowy",
                                                      "hybryda z odzyskiem energii",
                                                      "dwupaliwowy: olej napędowy"};
    values.push_back(textValue("Paliwo", enumerated(data[0], kFuels)));
}

void decodeEmissionRequirements(uint8_t, std::span<const uint8_t> data,
                                std::vector<ObdValue>& values) {
    constexpr std::array<std::string_view, 3> kRequirements{
        "pojazdy ciężkie, Euro IV B1", "pojazdy ciężkie, Euro V B2", "pojazdy ciężkie, EEV C"};
    // Only 0x0E..0x10 are named, mapped to indices 0..2: 0x0F gives the Euro V text, while 0x0D or
    // 0x11 gives a reserved text.
    constexpr uint8_t kFirst = 0x0E;
    const bool known = data[0] >= kFirst && data[0] < kFirst + kRequirements.size();
    values.push_back(
        textValue("Wymagania", known ? std::string(kRequirements[data[0] - kFirst])
                                     : "wartość zarezerwowana (" + std::to_string(data[0]) + ")"));
}

// Entries are added in any order and sorted at the end, because findPid binary-searches by PID.
std::vector<PidDefinition> buildTable() {
    std::vector<PidDefinition> table;
    auto add = [&](uint8_t pid, uint8_t length, std::string name, std::vector<Scaled> scaled,
                   TextDecoder text = nullptr) {
        table.push_back({pid, length, std::move(name), std::move(scaled), text});
    };
    // One byte A or two bytes 256A+B, scaled, as the PID's only value.
    auto byteA = [&](uint8_t pid, std::string name, double factor, double offset,
                     std::string_view unit, int decimals) {
        // The empty name makes the value take the PID's own name.
        add(pid, 1, std::move(name), {{{}, 0, 1, factor, offset, unit, decimals}});
    };
    auto wordAB = [&](uint8_t pid, std::string name, double factor, double offset,
                      std::string_view unit, int decimals, bool isSigned = false) {
        add(pid, 2, std::move(name), {{{}, 0, 2, factor, offset, unit, decimals, isSigned}});
    };

    // The loop exits from inside at E0 because base is uint8_t: one more += 0x20 wraps it to 00,
    // so a test like base <= 0xE0 would stay true forever. Adds the eight bitmap PIDs 00, 20, ...,
    // E0.
    for (uint8_t base = 0x00;; base += 0x20) {
        add(base, 4,
            "Obsługiwane PID " + hexByte(static_cast<uint8_t>(base + 1)) + "-" +
                hexByte(static_cast<uint8_t>(base + 0x20)),
            {}, decodeSupportedBitmap);
        if (base == 0xE0) break;
    }
    add(0x01, 4, "Stan monitorów od skasowania kodów", {}, decodeMonitors);
    add(0x02, 2, "Kod, który zapisał zamrożone dane", {}, decodeFreezeFrameCode);
    add(0x03, 2, "Stan układu paliwowego", {}, decodeFuelSystem);
    byteA(0x04, "Obliczone obciążenie silnika", kPercentOf255, 0, "%", 1);
    byteA(0x05, "Temperatura płynu chłodzącego", 1, -40, "°C", 0);
    byteA(0x06, "Krótkoterminowa korekta paliwa - rząd 1", kTrimFactor, -100, "%", 1);
    byteA(0x07, "Długoterminowa korekta paliwa - rząd 1", kTrimFactor, -100, "%", 1);
    byteA(0x08, "Krótkoterminowa korekta paliwa - rząd 2", kTrimFactor, -100, "%", 1);
    byteA(0x09, "Długoterminowa korekta paliwa - rząd 2", kTrimFactor, -100, "%", 1);
    byteA(0x0A, "Ciśnienie paliwa (nadciśnienie)", 3, 0, "kPa", 0);
    byteA(0x0B, "Ciśnienie bezwzględne w kolektorze dolotowym", 1, 0, "kPa", 0);
    wordAB(0x0C, "Prędkość obrotowa silnika", 0.25, 0, "obr/min", 2);
    byteA(0x0D, "Prędkość pojazdu", 1, 0, "km/h", 0);
    byteA(0x0E, "Kąt wyprzedzenia zapłonu (cylinder 1)", 0.5, -64, "° przed GMP", 1);
    byteA(0x0F, "Temperatura powietrza zasysanego", 1, -40, "°C", 0);
    wordAB(0x10, "Masowy przepływ powietrza", 0.01, 0, "g/s", 2);
    byteA(0x11, "Położenie przepustnicy", kPercentOf255, 0, "%", 1);
    add(0x12, 1, "Powietrze wtórne (zadane)", {}, decodeSecondaryAir);
    add(0x13, 1, "Obecne sondy lambda (2 rzędy)", {}, decodeSensorsTwoBanks);
    // Each i adds one sensor's narrow-band PID, wide-band voltage PID and wide-band current PID,
    // so 14-1B, 24-2B and 34-3B all follow the order of kOxygenSensors.
    for (uint8_t i = 0; i < 8; ++i) {
        add(0x14 + i, 2, "Sonda lambda " + std::string(kOxygenSensors[i]), {}, decodeOxygenSensor);
        // Bytes A-B hold the ratio and C-D the voltage, at 8/65536 V per step.
        add(0x24 + i, 4, "Sonda szerokopasmowa " + std::string(kOxygenSensors[i]) + " (napięcie)",
            {{"Współczynnik lambda", 0, 2, kEquivalenceRatio, 0, "", 3},
             {"Napięcie", 2, 2, 8.0 / 65536, 0, "V", 3}});
        // C-D give the current as raw/256 - 128 mA: raw 0x8000 gives 0 mA.
        add(0x34 + i, 4, "Sonda szerokopasmowa " + std::string(kOxygenSensors[i]) + " (prąd)",
            {{"Współczynnik lambda", 0, 2, kEquivalenceRatio, 0, "", 3},
             {"Prąd", 2, 2, 1.0 / 256, -128, "mA", 2}});
    }
    add(0x1C, 1, "Norma OBD pojazdu", {}, decodeObdStandard);
    add(0x1D, 1, "Obecne sondy lambda (4 rzędy)", {}, decodeSensorsFourBanks);
    add(0x1E, 1, "Stan wejść pomocniczych", {}, decodeAuxiliaryInput);
    wordAB(0x1F, "Czas pracy od uruchomienia silnika", 1, 0, "s", 0);
    wordAB(0x21, "Droga przebyta z włączoną lampką MIL", 1, 0, "km", 0);
    wordAB(0x22, "Ciśnienie paliwa w listwie (względem kolektora)", 0.079, 0, "kPa", 1);
    wordAB(0x23, "Ciśnienie paliwa w listwie (nadciśnienie)", 10, 0, "kPa", 0);
    byteA(0x2C, "Zadane otwarcie zaworu EGR", kPercentOf255, 0, "%", 1);
    byteA(0x2D, "Odchyłka zaworu EGR", kTrimFactor, -100, "%", 1);
    byteA(0x2E, "Zadane przedmuchiwanie pochłaniacza par paliwa", kPercentOf255, 0, "%", 1);
    byteA(0x2F, "Poziom paliwa w zbiorniku", kPercentOf255, 0, "%", 1);
    byteA(0x30, "Liczba rozgrzań od skasowania kodów", 1, 0, "", 0);
    wordAB(0x31, "Droga od skasowania kodów", 1, 0, "km", 0);
    // Signed: bytes FF 38 read as -200, which gives -50 Pa.
    wordAB(0x32, "Ciśnienie par paliwa (EVAP)", 0.25, 0, "Pa", 2, true);
    byteA(0x33, "Ciśnienie atmosferyczne", 1, 0, "kPa", 0);
    // The sensors of PIDs 3C-3F, in that order.
    const std::array<std::string_view, 4> catalystSensors{"rząd 1 czujnik 1", "rząd 2 czujnik 1",
                                                          "rząd 1 czujnik 2", "rząd 2 czujnik 2"};
    for (uint8_t i = 0; i < 4; ++i) {
        wordAB(0x3C + i, "Temperatura katalizatora " + std::string(catalystSensors[i]), 0.1, -40,
               "°C", 1);
    }
    add(0x41, 4, "Stan monitorów w bieżącym cyklu jazdy", {}, decodeMonitors);
    wordAB(0x42, "Napięcie zasilania sterownika", 0.001, 0, "V", 3);
    wordAB(0x43, "Obciążenie bezwzględne", kPercentOf255, 0, "%", 1);
    wordAB(0x44, "Zadany współczynnik lambda", kEquivalenceRatio, 0, "", 3);
    byteA(0x45, "Względne położenie przepustnicy", kPercentOf255, 0, "%", 1);
    byteA(0x46, "Temperatura otoczenia", 1, -40, "°C", 0);
    byteA(0x47, "Bezwzględne położenie przepustnicy B", kPercentOf255, 0, "%", 1);
    byteA(0x48, "Bezwzględne położenie przepustnicy C", kPercentOf255, 0, "%", 1);
    byteA(0x49, "Położenie pedału przyspieszenia D", kPercentOf255, 0, "%", 1);
    byteA(0x4A, "Położenie pedału przyspieszenia E", kPercentOf255, 0, "%", 1);
    byteA(0x4B, "Położenie pedału przyspieszenia F", kPercentOf255, 0, "%", 1);
    byteA(0x4C, "Zadane położenie przepustnicy", kPercentOf255, 0, "%", 1);
    wordAB(0x4D, "Czas pracy z włączoną lampką MIL", 1, 0, "min", 0);
    wordAB(0x4E, "Czas od skasowania kodów", 1, 0, "min", 0);
    add(0x4F, 4, "Wartości maksymalne",
        {{"Współczynnik lambda (maks.)", 0, 1, 1, 0, "", 0},
         {"Napięcie sondy lambda (maks.)", 1, 1, 1, 0, "V", 0},
         {"Prąd sondy lambda (maks.)", 2, 1, 1, 0, "mA", 0},
         {"Ciśnienie w kolektorze dolotowym (maks.)", 3, 1, 10, 0, "kPa", 0}});
    // Only byte A is scaled, in tens of g/s; bytes B-D appear only in the raw copy.
    add(0x50, 4, "Maksymalny przepływ powietrza", {{{}, 0, 1, 10, 0, "g/s", 0}});
    add(0x51, 1, "Rodzaj paliwa", {}, decodeFuelType);
    byteA(0x52, "Udział etanolu w paliwie", kPercentOf255, 0, "%", 1);
    wordAB(0x53, "Bezwzględne ciśnienie par paliwa (EVAP)", 0.005, 0, "kPa", 3);
    wordAB(0x54, "Ciśnienie par paliwa (EVAP)", 1, 0, "Pa", 0, true);
    const std::array<std::string_view, 4> secondaryTrims{
        "Krótkoterminowa korekta wtórnej sondy", "Długoterminowa korekta wtórnej sondy",
        "Krótkoterminowa korekta wtórnej sondy", "Długoterminowa korekta wtórnej sondy"};
    // PIDs 55 and 56 cover banks 1 and 3, and 57 and 58 cover banks 2 and 4; byte A holds the
    // lower bank and B the higher.
    for (uint8_t i = 0; i < 4; ++i) {
        const bool banks13 = i < 2;
        add(0x55 + i, 2,
            std::string(secondaryTrims[i]) + (banks13 ? " - rzędy 1 i 3" : " - rzędy 2 i 4"),
            {{banks13 ? "Rząd 1" : "Rząd 2", 0, 1, kTrimFactor, -100, "%", 1},
             {banks13 ? "Rząd 3" : "Rząd 4", 1, 1, kTrimFactor, -100, "%", 1}});
    }
    wordAB(0x59, "Ciśnienie bezwzględne paliwa w listwie", 10, 0, "kPa", 0);
    byteA(0x5A, "Względne położenie pedału przyspieszenia", kPercentOf255, 0, "%", 1);
    byteA(0x5B, "Pozostała żywotność akumulatora hybrydowego", kPercentOf255, 0, "%", 1);
    byteA(0x5C, "Temperatura oleju silnikowego", 1, -40, "°C", 0);
    wordAB(0x5D, "Początek wtrysku paliwa", 1.0 / 128, -210, "°", 2);
    wordAB(0x5E, "Zużycie paliwa", 0.05, 0, "l/h", 2);
    add(0x5F, 1, "Wymagania emisji, do których zaprojektowano pojazd", {},
        decodeEmissionRequirements);
    byteA(0x61, "Moment obrotowy żądany przez kierowcę", 1, -125, "%", 0);
    byteA(0x62, "Rzeczywisty moment obrotowy silnika", 1, -125, "%", 0);
    wordAB(0x63, "Moment obrotowy odniesienia", 1, 0, "Nm", 0);
    // Each of the five bytes is a percentage offset by -125: A = 125 gives 0 %.
    add(0x64, 5, "Punkty charakterystyki momentu obrotowego",
        {{"Bieg jałowy", 0, 1, 1, -125, "%", 0},
         {"Punkt 1", 1, 1, 1, -125, "%", 0},
         {"Punkt 2", 2, 1, 1, -125, "%", 0},
         {"Punkt 3", 3, 1, 1, -125, "%", 0},
         {"Punkt 4", 4, 1, 1, -125, "%", 0}});
    // Four bytes A-D, counting tenths of a kilometre.
    add(0xA6, 4, "Drogomierz", {{{}, 0, 4, 0.1, 0, "km", 1}});
    // Without this sort the lower_bound in findPid would miss entries.
    std::sort(table.begin(), table.end(),
              [](const PidDefinition& a, const PidDefinition& b) { return a.pid < b.pid; });
    return table;
}

const PidDefinition* findPid(uint8_t pid) {
    // Built on the first call and kept for the rest of the program, so the returned pointers and
    // pidName's views stay valid.
    static const std::vector<PidDefinition> table = buildTable();
    const auto found = std::lower_bound(
        table.begin(), table.end(), pid,
        [](const PidDefinition& definition, uint8_t wanted) { return definition.pid < wanted; });
    // lower_bound gives the first entry whose PID is not below pid; only an exact match counts.
    return found != table.end() && found->pid == pid ? &*found : nullptr;
}

double readRaw(std::span<const uint8_t> data, const Scaled& scaled) {
    // Big-endian: bytes 1A F8 give 0x1AF8 = 6904. Up to four bytes fit in raw.
    uint32_t raw = 0;
    for (uint8_t i = 0; i < scaled.width; ++i)
        raw = raw << 8 | data[scaled.first + i];
    // Only width 2 is sign-extended; a signed field of any other width is read as unsigned.
    if (scaled.isSigned && scaled.width == 2) return static_cast<int16_t>(raw);
    return raw;
}

}  // namespace

// Relies on ids being in ascending order, as binary_search requires.
bool SupportedIds::contains(uint8_t id) const {
    return std::binary_search(ids.begin(), ids.end(), id);
}

std::vector<uint8_t> idsFromBitmap(uint8_t base, std::span<const uint8_t> bitmap) {
    std::vector<uint8_t> ids;
    // At most four bytes are read; any extra bytes are ignored.
    for (size_t byte = 0; byte < bitmap.size() && byte < 4; ++byte) {
        for (int bit = 7; bit >= 0; --bit) {
            if ((bitmap[byte] >> bit & 1) == 0) continue;
            // Bit 7 of byte 0 is base + 1 and bit 0 of byte 3 is base + 32. For base E0 that last
            // id is 0x100, which the check below drops.
            const size_t id = base + byte * 8 + (8 - bit);
            if (id <= 0xFF) ids.push_back(static_cast<uint8_t>(id));
        }
    }
    return ids;
}

std::string formatNumber(double number, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, number);
    std::string formatted = text;
    // A negative value that rounds to zero prints as -0.0 and loses its sign here: -0.04 with one
    // decimal gives "0.0".
    if (formatted.starts_with('-') && formatted.find_first_not_of("-0.") == std::string::npos)
        formatted.erase(0, 1);
    return formatted;
}

std::optional<size_t> pidDataLength(uint8_t pid) {
    const PidDefinition* definition = findPid(pid);
    if (definition == nullptr) return std::nullopt;
    return definition->length;
}

std::string_view pidName(uint8_t pid) {
    const PidDefinition* definition = findPid(pid);
    // An empty view for an unknown PID. A known name's view points into the static table and stays
    // valid.
    return definition == nullptr ? std::string_view{} : std::string_view(definition->name);
}

Decoded<PidReading> decodePid(uint8_t pid, std::span<const uint8_t> data) {
    const PidDefinition* definition = findPid(pid);
    if (definition == nullptr) return Decoded<PidReading>::failure("nieznany PID " + hexByte(pid));
    // The data must be exactly the table length; both shorter and longer data fail.
    if (data.size() != definition->length)
        return Decoded<PidReading>::failure(
            "PID " + hexByte(pid) + " ma " + std::to_string(definition->length) +
            " bajtów danych, odebrano " + std::to_string(data.size()));
    // raw keeps a copy of the data bytes.
    PidReading reading{pid, definition->name, {data.begin(), data.end()}, {}};
    for (const Scaled& scaled : definition->scaled) {
        // Example: PID 0C with 1A F8 gives 6904 * 0.25 = 1726, shown as "1726.00".
        const double value = readRaw(data, scaled) * scaled.factor + scaled.offset;
        reading.values.push_back({scaled.name.empty() ? definition->name : std::string(scaled.name),
                                  value, std::string(scaled.unit),
                                  formatNumber(value, scaled.decimals)});
    }
    // Text values go after the scaled ones.
    if (definition->decodeText != nullptr) definition->decodeText(pid, data, reading.values);
    return {std::move(reading), {}};
}

Decoded<std::vector<PidReading>> decodePidAnswer(std::span<const uint8_t> answer, uint8_t mode) {
    using Result = Decoded<std::vector<PidReading>>;
    // Mode 02 repeats the frame number after every PID.
    const size_t frameBytes = mode == 0x02 ? 1 : 0;
    // The minimum length covers the mode byte, one PID and, for mode 02, the frame byte.
    if (std::string error = checkAnswer(answer, mode, 2 + frameBytes); !error.empty())
        return Result::failure(error);
    std::vector<PidReading> readings;
    // Index 1 skips the mode byte. Each round consumes the PID, the optional frame byte and the
    // PID's data.
    size_t at = 1;
    while (at < answer.size()) {
        const uint8_t pid = answer[at];
        const std::optional<size_t> length = pidDataLength(pid);
        // An unknown length means the next PID's position cannot be found, so the whole answer
        // fails rather than keeping the earlier readings.
        if (!length)
            return Result::failure(modeName(mode) + ": nieznany PID " + hexByte(pid) +
                                   " w odpowiedzi, dalszej części nie da się podzielić");
        // Mode 02: in 42 0C 00 1A F8 the data starts at 3; the frame byte 00 is skipped and not
        // kept.
        const size_t dataAt = at + 1 + frameBytes;
        if (dataAt + *length > answer.size())
            return Result::failure(modeName(mode) + ": za mało bajtów dla PID " + hexByte(pid));
        // decodePid cannot fail here: the PID is known and the span has exactly its length, so
        // value is set.
        Decoded<PidReading> reading = decodePid(pid, answer.subspan(dataAt, *length));
        readings.push_back(std::move(*reading.value));
        at = dataAt + *length;
    }
    return {std::move(readings), {}};
}

}  // namespace hd::obd
