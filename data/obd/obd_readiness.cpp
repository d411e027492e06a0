/*
 * Decodes the four data bytes of PID 01 or PID 41 into a MonitorStatus, and summarizes that status
 * in one line. Byte A gives the MIL and the code count for PID 01 only. Byte B gives the ignition
 * type and the three continuous monitors. Bytes C and D give the supported and not-complete bits
 * of the monitors named by the ignition type's table. summarizeMonitors reads the status back and
 * counts only the supported monitors.
 */
#include "data/obd/obd_readiness.h"

#include <array>
#include <string_view>

namespace hd::obd {

namespace {

constexpr uint8_t kPidSinceCleared = 0x01;
constexpr uint8_t kPidThisDriveCycle = 0x41;

// Byte B: bits 0-2 supported (or enabled), bits 4-6 not complete.
constexpr std::array<std::string_view, 3> kContinuousMonitors{
    "Wypadanie zapłonów", "Układ paliwowy", "Podzespoły (monitorowanie ciągłe)"};

// Bytes C (supported or enabled) and D (not complete), bit 0 first. An empty
// name is a bit J1979 reserves.
constexpr std::array<std::string_view, 8> kSparkMonitors{
    "Katalizator",
    "Podgrzewanie katalizatora",
    "Układ odpowietrzania zbiornika paliwa (EVAP)",
    "Układ powietrza wtórnego",
    "Czynnik chłodniczy klimatyzacji",
    "Sondy lambda",
    "Podgrzewanie sond lambda",
    "Recyrkulacja spalin (EGR) / zmienne fazy rozrządu"};
// Bits 2 and 4 have empty names and are skipped, so a compression-ignition status lists 9 monitors
// against 11 for spark ignition.
constexpr std::array<std::string_view, 8> kCompressionMonitors{
    "Katalizator NMHC",
    "Układ redukcji NOx / SCR",
    "",
    "Ciśnienie doładowania",
    "",
    "Czujniki spalin",
    "Filtr cząstek stałych",
    "Recyrkulacja spalin (EGR) / zmienne fazy rozrządu"};

bool bit(uint8_t byte, int number) {
    return (byte >> number & 1) != 0;
}

}  // namespace

Decoded<MonitorStatus> decodeMonitorStatus(uint8_t pid, std::span<const uint8_t> data) {
    using Result = Decoded<MonitorStatus>;
    if (pid != kPidSinceCleared && pid != kPidThisDriveCycle)
        return Result::failure("PID " + hexByte(pid) + " nie opisuje gotowości monitorów");
    if (data.size() != 4)
        return Result::failure("PID " + hexByte(pid) + ": stan monitorów ma 4 bajty, jest " +
                               std::to_string(data.size()));
    MonitorStatus status;
    status.thisDriveCycle = pid == kPidThisDriveCycle;
    if (!status.thisDriveCycle) {
        status.mil = bit(data[0], 7);
        // The MIL is bit 7 and the count is bits 0-6: A = 0x83 gives MIL on and 3 codes. PID 41
        // leaves both empty, and summarizeMonitors then leaves them out.
        status.codeCount = data[0] & 0x7F;
    }
    status.ignition = bit(data[1], 3) ? IgnitionType::Compression : IgnitionType::Spark;
    for (int i = 0; i < 3; ++i) {
        // A set bit in the upper nibble means not complete, hence the negation: B = 0x11 gives
        // misfire supported but not complete.
        status.monitors.push_back(
            {std::string(kContinuousMonitors[i]), bit(data[1], i), !bit(data[1], i + 4)});
    }
    const auto& names =
        status.ignition == IgnitionType::Spark ? kSparkMonitors : kCompressionMonitors;
    for (int i = 0; i < 8; ++i) {
        if (names[i].empty()) continue;
        status.monitors.push_back({std::string(names[i]), bit(data[2], i), !bit(data[3], i)});
    }
    return {std::move(status), {}};
}

std::string ignitionName(IgnitionType ignition) {
    return ignition == IgnitionType::Spark ? "zapłon iskrowy" : "zapłon samoczynny";
}

std::string summarizeMonitors(const MonitorStatus& status) {
    std::string text;
    if (status.mil) text += *status.mil ? "MIL włączona, " : "MIL wyłączona, ";
    if (status.codeCount) text += "kodów: " + std::to_string(*status.codeCount) + ", ";
    text += ignitionName(status.ignition);
    int present = 0;
    int complete = 0;
    // Complete monitors are counted only among supported ones, so an unsupported monitor adds
    // nothing to either count; the result reads like "zakończone monitory: 5 z 7".
    for (const MonitorState& monitor : status.monitors) {
        if (!monitor.supported) continue;
        ++present;
        if (monitor.complete) ++complete;
    }
    text += ", zakończone monitory: " + std::to_string(complete) + " z " + std::to_string(present);
    return text;
}

}  // namespace hd::obd
