/*
 * Runs the J1979 services over an ObdLink and files every result and error under the unit that
 * sent it. ask sends one request through exchangeWith, groups the positive answers per unit, and
 * turns transport problems, bad answers and silent expected units into UnitError entries.
 * walkSupported reads a mode's support bitmaps range by range, and unitsListing then picks which
 * units to ask for each PID, monitor or info type. The public readers build UnitResults through
 * entryFor, so each unit appears once, in the order first seen. readPids and readReadiness need
 * the result of readSupportedPids passed in, and a failed request adds an error without stopping
 * the other requests.
 */
#include "link/obd/obd_services.h"

#include <algorithm>
#include <array>
#include <utility>

#include "data/obd/obd_codes.h"

namespace hd::obd {

namespace {

using Messages = std::vector<std::vector<uint8_t>>;

constexpr uint8_t kModeCurrentData = 0x01;
constexpr uint8_t kModeFreezeFrame = 0x02;
constexpr uint8_t kModeClearCodes = 0x04;
constexpr uint8_t kModeTestResults = 0x06;
constexpr uint8_t kModeVehicleInfo = 0x09;
constexpr uint8_t kPidSinceCleared = 0x01;
constexpr uint8_t kPidFreezeFrameCode = 0x02;
constexpr uint8_t kPidThisDriveCycle = 0x41;
// Mode 02 requests name a frame after each PID, and only frame 0 is ever asked for here.
constexpr uint8_t kFrameZero = 0x00;
// A mode 02 request holds at most three PID and frame pairs.
constexpr size_t kFreezeFramePidsPerRequest = 3;

// The positive answers of one request, per unit in the order the units first answered.
using Answers = std::vector<std::pair<uint32_t, Messages>>;

// Linear search by unit; a unit seen for the first time gets a default T appended, which keeps
// first-seen order. The returned reference points into the vector, so it must not be held across a
// later entryFor call that may append.
template <typename T>
T& entryFor(UnitResults<T>& results, uint32_t unit) {
    for (UnitValue<T>& entry : results.units) {
        if (entry.unit == unit) return entry.value;
    }
    results.units.push_back({unit, T{}});
    return results.units.back().value;
}

// Joins the request bytes as hex with single spaces and appends the mode name taken from the first
// byte, so `request` must not be empty.
std::string requestText(std::span<const uint8_t> request) {
    std::string text;
    for (uint8_t byte : request)
        text += (text.empty() ? "" : " ") + hexByte(byte);
    return "żądanie " + text + " (" + modeName(request[0]) + ")";
}

bool contains(std::span<const uint32_t> units, uint32_t unit) {
    return std::find(units.begin(), units.end(), unit) != units.end();
}

// On CAN the units that are known to have something are asked each by its
// own identifier: such an exchange ends with the unit's answer, where one to
// every unit lasts until P2 has passed in silence. That is what lets a live
// reading go at the pace of the answers.
Exchange exchangeWith(ObdLink& link, const std::vector<uint8_t>& request,
                      std::span<const uint32_t> expected) {
    // With no known units, or on the K-line, one exchange goes to every unit at once.
    if (expected.empty() || link.protocol() != ObdProtocol::Can11Bit500k)
        return link.exchange(request);
    Exchange all;
    for (uint32_t unit : expected) {
        Exchange one = link.exchange(request, unit);
        // A send failure on any unit aborts the whole round, and messages already gathered from
        // earlier units are discarded with it.
        if (one.status == ExchangeStatus::SendFailed) return one;
        all.messages.insert(all.messages.end(), one.messages.begin(), one.messages.end());
        all.problems.insert(all.problems.end(), one.problems.begin(), one.problems.end());
    }
    // Status is recomputed from the merged messages: transport problems without any message count
    // as NoAnswer.
    all.status = all.messages.empty() ? ExchangeStatus::NoAnswer : ExchangeStatus::Answered;
    return all;
}

// Sends `request` to every unit and keeps the positive answers of the units
// in `expected` (of every unit when it is empty); all else goes to `errors`.
// An expected unit that said nothing is an error of its own.
Answers ask(ObdLink& link, const std::vector<uint8_t>& request, std::vector<UnitError>& errors,
            std::span<const uint32_t> expected = {}) {
    // The mode byte is kept to check each answer against it and to name the mode in error texts.
    const uint8_t mode = request[0];
    const Exchange exchange = exchangeWith(link, request, expected);
    if (exchange.status == ExchangeStatus::SendFailed) {
        // A request that never got out yields one error under unit 0 and no answers, and no unit
        // is reported as silent.
        errors.push_back({0, "nie udało się wysłać: " + requestText(request)});
        return {};
    }
    auto wanted = [&](uint32_t unit) { return expected.empty() || contains(expected, unit); };
    std::vector<uint32_t> heard;
    // A unit whose message was lost to a transport fault is marked as heard, so it is not also
    // reported as giving no answer.
    for (const TransportProblem& problem : exchange.problems) {
        if (!wanted(problem.unit)) continue;
        heard.push_back(problem.unit);
        errors.push_back(
            {problem.unit, modeName(mode) + ": " + std::string(describe(problem.fault))});
    }
    Answers answers;
    for (const UnitMessage& message : exchange.messages) {
        if (!wanted(message.unit)) continue;
        heard.push_back(message.unit);
        // A unit whose answer fails checkAnswer, a negative answer among them, still counts as
        // heard; its error is recorded and the message is not kept.
        if (std::string error = checkAnswer(message.bytes, mode, 1); !error.empty()) {
            errors.push_back({message.unit, error});
            continue;
        }
        // Groups messages per unit; units appear in the order of their first valid message, and
        // their messages in arrival order.
        auto unit = std::find_if(answers.begin(), answers.end(),
                                 [&](const auto& entry) { return entry.first == message.unit; });
        if (unit == answers.end()) unit = answers.insert(answers.end(), {message.unit, {}});
        unit->second.push_back(message.bytes);
    }
    // When every unit was asked, only total silence is an error, reported once under unit 0.
    if (expected.empty()) {
        if (heard.empty()) errors.push_back({0, "brak odpowiedzi na " + requestText(request)});
        return answers;
    }
    // Each expected unit that produced neither a message nor a transport problem gets its own
    // no-answer error.
    for (uint32_t unit : expected) {
        if (!contains(heard, unit))
            errors.push_back({unit, "brak odpowiedzi na " + requestText(request)});
    }
    return answers;
}

// The message lists that ask returns always hold at least one message, so in practice this failure
// means several answers from one unit.
Decoded<std::vector<uint8_t>> singleMessage(const Messages& messages, uint8_t mode) {
    if (messages.size() != 1)
        return Decoded<std::vector<uint8_t>>::failure(modeName(mode) +
                                                      ": więcej niż jedna odpowiedź sterownika");
    return {messages[0], {}};
}

// The readings of a mode 01 or 02 answer that hold `pid` alone.
Decoded<PidReading> singlePidReading(const Messages& messages, uint8_t mode, uint8_t pid) {
    // Fails as well when the single answer decodes to several readings or to a PID other than
    // `pid`.
    const auto message = singleMessage(messages, mode);
    if (!message) return Decoded<PidReading>::failure(message.error);
    auto readings = decodePidAnswer(*message.value, mode);
    if (!readings) return Decoded<PidReading>::failure(readings.error);
    if (readings.value->size() != 1 || readings.value->front().pid != pid)
        return Decoded<PidReading>::failure(modeName(mode) + ": odpowiedź nie dotyczy PID " +
                                            hexByte(pid));
    return {std::move(readings.value->front()), {}};
}

// How a mode asks which ids a range holds, and how its answer lists them.
struct BitmapWay {
    // `request` builds the bitmap request for the range starting at base, and `decode` turns one
    // unit's messages into the ids listed; framing is passed to every decoder.
    uint8_t mode = 0;
    std::vector<uint8_t> (*request)(uint8_t base) = nullptr;
    Decoded<std::vector<uint8_t>> (*decode)(const Messages& messages, uint8_t base,
                                            ObdFraming framing) = nullptr;
};

// 41 base A B C D, 42 base frame A B C D, 46 base A B C D.
Decoded<std::vector<uint8_t>> plainBitmap(const Messages& messages, uint8_t mode, uint8_t base) {
    using Result = Decoded<std::vector<uint8_t>>;
    const auto message = singleMessage(messages, mode);
    if (!message) return Result::failure(message.error);
    const std::vector<uint8_t>& bytes = *message.value;
    // A mode 02 answer carries the frame byte after the PID, so the four bitmap bytes start at
    // index 3, not 2. For example, 42 00 00 A B C D is 7 bytes, while 41 00 A B C D is 6.
    const size_t bitmapAt = mode == kModeFreezeFrame ? 3 : 2;
    if (std::string error = checkAnswer(bytes, mode, bitmapAt + 4); !error.empty())
        return Result::failure(error);
    // The echoed range must match, and the length must be exact, so trailing bytes are rejected
    // too.
    if (bytes[1] != base || bytes.size() != bitmapAt + 4)
        return Result::failure(modeName(mode) + ": to nie jest mapa obsługiwanych " +
                               hexByte(base));
    return {idsFromBitmap(base, std::span(bytes).subspan(bitmapAt)), {}};
}

const BitmapWay kCurrentDataBitmaps{kModeCurrentData,
                                    [](uint8_t base) {
                                        return std::vector<uint8_t>{kModeCurrentData, base};
                                    },
                                    [](const Messages& messages, uint8_t base, ObdFraming) {
                                        return plainBitmap(messages, kModeCurrentData, base);
                                    }};
const BitmapWay kFreezeFrameBitmaps{
    kModeFreezeFrame,
    [](uint8_t base) {
        // The freeze-frame bitmaps are read for frame 0 only, like every other mode 02 request
        // here.
        return std::vector<uint8_t>{kModeFreezeFrame, base, kFrameZero};
    },
    [](const Messages& messages, uint8_t base, ObdFraming) {
        return plainBitmap(messages, kModeFreezeFrame, base);
    }};
const BitmapWay kTestResultBitmaps{kModeTestResults,
                                   [](uint8_t base) {
                                       return std::vector<uint8_t>{kModeTestResults, base};
                                   },
                                   [](const Messages& messages, uint8_t base, ObdFraming) {
                                       return plainBitmap(messages, kModeTestResults, base);
                                   }};
// The mode 09 bitmap answer goes through decodeSupportedInfoTypes, the only decoder here that
// makes use of the framing.
const BitmapWay kVehicleInfoBitmaps{kModeVehicleInfo,
                                    [](uint8_t base) {
                                        return std::vector<uint8_t>{kModeVehicleInfo, base};
                                    },
                                    [](const Messages& messages, uint8_t base, ObdFraming framing) {
                                        return decodeSupportedInfoTypes(messages, base, framing);
                                    }};

// Walks the ranges 00, 20, ... for the units in `units` (every unit when
// empty), each unit for as long as it lists the next range.
UnitResults<SupportedIds> walkSupported(ObdLink& link, const BitmapWay& way,
                                        std::vector<uint32_t> units = {}) {
    const ObdFraming framing = framingOf(link.protocol());
    UnitResults<SupportedIds> result;
    // `base` is unsigned, so base + 0x20 is computed without wrapping at a byte.
    for (unsigned base = 0;; base += 0x20) {
        // The first round goes to `units` (every unit when empty). Later rounds go only to the
        // units still listing further ranges, which on CAN means asking each by its identifier.
        const Answers answers =
            ask(link, way.request(static_cast<uint8_t>(base)), result.errors, units);
        std::vector<uint32_t> next;
        for (const auto& [unit, messages] : answers) {
            const auto ids = way.decode(messages, static_cast<uint8_t>(base), framing);
            // A unit whose bitmap cannot be decoded gets an error and is not asked for further
            // ranges. It receives an entry only if an earlier range decoded.
            if (!ids) {
                result.errors.push_back({unit, ids.error});
                continue;
            }
            SupportedIds& supported = entryFor(result, unit);
            supported.ids.insert(supported.ids.end(), ids.value->begin(), ids.value->end());
            // Range E0 is the last: 0xE0 + 0x20 no longer fits a byte. For example, a unit listing
            // 0x20 in range 00 is asked for range 20 next, and one that does not drops out.
            if (base < 0xE0 && supported.contains(static_cast<uint8_t>(base + 0x20)))
                next.push_back(unit);
        }
        // The walk ends when no unit lists a further range.
        if (next.empty()) break;
        units = std::move(next);
    }
    return result;
}

// Returns the units, in the order of `supported`, that list at least one of `ids`; it is empty
// when none do.
std::vector<uint32_t> unitsListing(const UnitResults<SupportedIds>& supported,
                                   std::span<const uint8_t> ids) {
    std::vector<uint32_t> units;
    for (const UnitValue<SupportedIds>& entry : supported.units) {
        if (std::any_of(ids.begin(), ids.end(),
                        [&](uint8_t id) { return entry.value.contains(id); }))
            units.push_back(entry.unit);
    }
    return units;
}

// Mode 01 or 02 (frame 0): `pids`, `perRequest` at a time, from the units
// that list them; each unit keeps only the PIDs it listed.
UnitResults<std::vector<PidReading>> readPidsInRequests(ObdLink& link, uint8_t mode,
                                                        std::span<const uint8_t> pids,
                                                        const UnitResults<SupportedIds>& supported,
                                                        size_t perRequest) {
    UnitResults<std::vector<PidReading>> result;
    // Cuts `pids` into chunks of `perRequest`: for example, 8 PIDs at 6 per request give chunks of
    // 6 and 2. perRequest must be at least 1, or `first` never advances.
    for (size_t first = 0; first < pids.size(); first += perRequest) {
        const auto chunk = pids.subspan(first, std::min(perRequest, pids.size() - first));
        std::vector<uint8_t> request = {mode};
        for (uint8_t pid : chunk) {
            request.push_back(pid);
            // Each PID of mode 02 is followed by its frame, for example 02 0C 00 0D 00.
            if (mode == kModeFreezeFrame) request.push_back(kFrameZero);
        }
        // Only units listing at least one PID of the chunk are asked, and those asked but silent
        // are reported by ask.
        const std::vector<uint32_t> units = unitsListing(supported, chunk);
        for (const auto& [unit, messages] : ask(link, request, result.errors, units)) {
            const SupportedIds* listed = supported.find(unit);
            // Every unit that answered gets an entry here, even if none of its readings is kept.
            std::vector<PidReading>& readings = entryFor(result, unit);
            std::vector<uint8_t> received;
            for (const std::vector<uint8_t>& message : messages) {
                auto decoded = decodePidAnswer(message, mode);
                if (!decoded) {
                    result.errors.push_back({unit, decoded.error});
                    continue;
                }
                for (PidReading& reading : *decoded.value) {
                    const bool asked =
                        std::find(chunk.begin(), chunk.end(), reading.pid) != chunk.end();
                    // Readings for PIDs outside this chunk, or not listed by this unit, are
                    // dropped without an error.
                    if (!asked || !listed->contains(reading.pid)) continue;
                    received.push_back(reading.pid);
                    readings.push_back(std::move(reading));
                }
            }
            // Only PIDs the unit listed count as missing; a unit is not held to PIDs it never
            // claimed.
            for (uint8_t pid : chunk) {
                const bool missing =
                    std::find(received.begin(), received.end(), pid) == received.end();
                if (listed->contains(pid) && missing)
                    result.errors.push_back(
                        {unit, modeName(mode) + ": brak PID " + hexByte(pid) + " w odpowiedzi"});
            }
        }
    }
    return result;
}

// PID `pid` of mode 01 from the units in `units` (every unit when empty).
std::vector<std::pair<uint32_t, PidReading>> readOnePid(ObdLink& link, uint8_t pid,
                                                        std::vector<UnitError>& errors,
                                                        std::span<const uint32_t> units = {}) {
    std::vector<std::pair<uint32_t, PidReading>> readings;
    // Each answering unit must return exactly this PID alone, or its answer becomes an error.
    for (const auto& [unit, messages] : ask(link, {kModeCurrentData, pid}, errors, units)) {
        auto reading = singlePidReading(messages, kModeCurrentData, pid);
        if (!reading) {
            errors.push_back({unit, reading.error});
            continue;
        }
        readings.emplace_back(unit, std::move(*reading.value));
    }
    return readings;
}

std::optional<MonitorStatus> monitorStatus(uint32_t unit, const PidReading& reading,
                                           std::vector<UnitError>& errors) {
    // A decode failure is recorded under the unit, and the empty value is returned so callers skip
    // that unit.
    auto status = decodeMonitorStatus(reading.pid, reading.raw);
    if (!status) errors.push_back({unit, status.error});
    return std::move(status.value);
}

}  // namespace

ObdFraming framingOf(ObdProtocol protocol) {
    // Every protocol other than CAN, including None, is treated as K-line framing.
    return protocol == ObdProtocol::Can11Bit500k ? ObdFraming::Can : ObdFraming::KLine;
}

UnitResults<SupportedIds> readSupportedPids(ObdLink& link) {
    // Broadcast walk of the mode 01 bitmaps; the result is what readPids and readReadiness take as
    // `supported`.
    return walkSupported(link, kCurrentDataBitmaps);
}

UnitResults<std::vector<PidReading>> readPids(ObdLink& link, std::span<const uint8_t> pids,
                                              const UnitResults<SupportedIds>& supported) {
    // Refusals are gathered before anything is sent, and each refused PID gets one error under
    // unit 0.
    std::vector<UnitError> refused;
    std::vector<uint8_t> asked;
    for (uint8_t pid : pids) {
        // A repeated PID is skipped silently after its first occurrence.
        if (std::find(asked.begin(), asked.end(), pid) != asked.end()) continue;
        // A PID without a known data length is not requested.
        if (!pidDataLength(pid)) {
            refused.push_back({0, "PID " + hexByte(pid) + " jest nieznany - nie wysłano żądania"});
        } else if (unitsListing(supported, std::span(&pid, 1)).empty()) {
            refused.push_back(
                {0, "PID " + hexByte(pid) +
                        " nie jest obsługiwany przez żaden sterownik - nie wysłano żądania"});
        } else {
            asked.push_back(pid);
        }
    }
    auto result = readPidsInRequests(link, kModeCurrentData, asked, supported,
                                     std::max<size_t>(1, link.pidsPerRequest()));
    // Refusals are placed ahead of the errors from the exchanges.
    result.errors.insert(result.errors.begin(), refused.begin(), refused.end());
    return result;
}

UnitResults<FreezeFrame> readFreezeFrame(ObdLink& link) {
    UnitResults<FreezeFrame> result;
    std::vector<uint32_t> stored;
    // The first request asks every unit which trouble code stored its frame 0.
    for (const auto& [unit, messages] :
         ask(link, {kModeFreezeFrame, kPidFreezeFrameCode, kFrameZero}, result.errors)) {
        const auto reading = singlePidReading(messages, kModeFreezeFrame, kPidFreezeFrameCode);
        if (!reading) {
            result.errors.push_back({unit, reading.error});
            continue;
        }
        const std::vector<uint8_t>& code = reading.value->raw;
        FreezeFrame& frame = entryFor(result, unit);
        // A code of 00 00 means no frame is stored: the unit keeps an empty entry and is not asked
        // for more.
        if (code[0] == 0 && code[1] == 0) continue;
        frame.storedBy = troubleCode(code[0], code[1]);
        stored.push_back(unit);
    }
    if (stored.empty()) return result;

    // Only units with a stored frame walk the mode 02 bitmaps, and their bitmap errors join the
    // result.
    UnitResults<SupportedIds> supported = walkSupported(link, kFreezeFrameBitmaps, stored);
    result.errors.insert(result.errors.end(), supported.errors.begin(), supported.errors.end());
    std::vector<uint8_t> pids;
    for (const UnitValue<SupportedIds>& entry : supported.units) {
        for (uint8_t pid : entry.value.ids) {
            // Takes the union of all units' listed PIDs, without bitmap ids, without PID 02
            // (already read) and without PIDs of unknown length. Each unit is later asked only for
            // the PIDs it listed.
            const bool wanted = !isBitmapId(pid) && pid != kPidFreezeFrameCode &&
                                pidDataLength(pid) &&
                                std::find(pids.begin(), pids.end(), pid) == pids.end();
            if (wanted) pids.push_back(pid);
        }
    }
    // Sorting makes the requests go in ascending PID order whatever order the units listed them
    // in.
    std::sort(pids.begin(), pids.end());
    const size_t perRequest =
        std::clamp<size_t>(link.pidsPerRequest(), 1, kFreezeFramePidsPerRequest);
    auto readings = readPidsInRequests(link, kModeFreezeFrame, pids, supported, perRequest);
    result.errors.insert(result.errors.end(), readings.errors.begin(), readings.errors.end());
    // Readings join the entries created above; entryFor appends any unit not yet present.
    for (UnitValue<std::vector<PidReading>>& entry : readings.units)
        entryFor(result, entry.unit).readings = std::move(entry.value);
    return result;
}

UnitResults<UnitCodes> readTroubleCodes(ObdLink& link) {
    UnitResults<UnitCodes> result;
    // PID 01 supplies the MIL state and the code count; a unit whose status cannot be decoded gets
    // no entry from this step.
    for (const auto& [unit, reading] : readOnePid(link, kPidSinceCleared, result.errors)) {
        const std::optional<MonitorStatus> status = monitorStatus(unit, reading, result.errors);
        if (!status) continue;
        UnitCodes& codes = entryFor(result, unit);
        codes.mil = status->mil;
        codes.codeCount = status->codeCount;
    }
    const ObdFraming framing = framingOf(link.protocol());
    // Each list mode maps to the UnitCodes member it fills, so one loop handles 03, 07 and 0A
    // alike.
    const std::array<std::pair<uint8_t, std::optional<std::vector<std::string>> UnitCodes::*>, 3>
        lists{{{0x03, &UnitCodes::stored},
               {0x07, &UnitCodes::pending},
               {0x0A, &UnitCodes::permanent}}};
    for (const auto& [mode, list] : lists) {
        // Each list is asked of every unit separately. A unit that fails to answer or decode one
        // list keeps that member at its default while the others are still filled.
        for (const auto& [unit, messages] : ask(link, {mode}, result.errors)) {
            auto codes = decodeTroubleCodes(messages, mode, framing);
            if (!codes) {
                result.errors.push_back({unit, codes.error});
                continue;
            }
            entryFor(result, unit).*list = std::move(codes.value);
        }
    }
    return result;
}

UnitResults<CodesCleared> clearTroubleCodes(ObdLink& link) {
    UnitResults<CodesCleared> result;
    // Only units that answered mode 04 positively get an entry; negative answers and silence
    // become errors inside ask.
    for (const auto& [unit, messages] : ask(link, {kModeClearCodes}, result.errors))
        entryFor(result, unit);
    return result;
}

UnitResults<Readiness> readReadiness(ObdLink& link, const UnitResults<SupportedIds>& supported) {
    UnitResults<Readiness> result;
    // Status since codes were cleared comes from every unit that answers PID 01.
    for (const auto& [unit, reading] : readOnePid(link, kPidSinceCleared, result.errors)) {
        if (auto status = monitorStatus(unit, reading, result.errors))
            entryFor(result, unit).sinceCleared = std::move(status);
    }
    const uint8_t cycle = kPidThisDriveCycle;
    const std::vector<uint32_t> units = unitsListing(supported, std::span(&cycle, 1));
    // Stopping here matters: an empty unit list given to readOnePid would send PID 41 to every
    // unit.
    if (units.empty()) return result;
    for (const auto& [unit, reading] : readOnePid(link, kPidThisDriveCycle, result.errors, units)) {
        if (auto status = monitorStatus(unit, reading, result.errors))
            entryFor(result, unit).thisDriveCycle = std::move(status);
    }
    return result;
}

UnitResults<VehicleInfo> readVehicleInfo(ObdLink& link) {
    UnitResults<VehicleInfo> result;
    // Vehicle info starts from a broadcast walk of the mode 09 bitmaps, whose errors open the
    // result; each unit's listed info types are stored with it.
    const UnitResults<SupportedIds> supported = walkSupported(link, kVehicleInfoBitmaps);
    result.errors = supported.errors;
    for (const UnitValue<SupportedIds>& entry : supported.units)
        entryFor(result, entry.unit).supported = entry.value;

    const ObdFraming framing = framingOf(link.protocol());
    for (uint8_t infoType : {kInfoVin, kInfoCalibrationIds, kInfoVerificationNumbers, kInfoEcuName,
                             kInfoSparkPerformance, kInfoCompressionPerformance}) {
        const std::vector<uint32_t> units = unitsListing(supported, std::span(&infoType, 1));
        // As in readReadiness, an empty unit list would turn the request into a broadcast, so
        // unlisted info types are skipped.
        if (units.empty()) continue;
        for (const auto& [unit, messages] :
             ask(link, {kModeVehicleInfo, infoType}, result.errors, units)) {
            VehicleInfo& info = entryFor(result, unit);
            std::string error;
            // Moves a decoded value into its field, or keeps the error text, so each unit gets at
            // most one error per info type.
            auto keep = [&](auto decoded, auto& field) {
                if (decoded) {
                    field = std::move(*decoded.value);
                } else {
                    error = decoded.error;
                }
            };
            switch (infoType) {
                case kInfoVin:
                    keep(decodeVinInfo(messages, framing), info.vin);
                    break;
                case kInfoCalibrationIds:
                    keep(decodeCalibrationIds(messages, framing), info.calibrationIds);
                    break;
                case kInfoVerificationNumbers:
                    keep(decodeVerificationNumbers(messages, framing), info.verificationNumbers);
                    break;
                case kInfoEcuName:
                    keep(decodeEcuName(messages, framing), info.ecuName);
                    break;
                default:
                    // Both in-use performance types reach this branch, and decodeInUsePerformance
                    // is given infoType to tell them apart.
                    keep(decodeInUsePerformance(messages, infoType, framing),
                         info.inUsePerformance);
            }
            if (!error.empty()) result.errors.push_back({unit, error});
        }
    }
    return result;
}

UnitResults<std::vector<TestResult>> readTestResults(ObdLink& link) {
    UnitResults<std::vector<TestResult>> result;
    // Mode 06 is read only on CAN; on the K-line a single error under unit 0 is returned and
    // nothing is sent.
    if (framingOf(link.protocol()) != ObdFraming::Can) {
        result.errors.push_back(
            {0,
             "wyniki testów z identyfikatorami monitorów (tryb 06) są dostępne tylko na CAN; "
             "na linii K tryb 06 ma inną postać"});
        return result;
    }
    const UnitResults<SupportedIds> supported = walkSupported(link, kTestResultBitmaps);
    result.errors = supported.errors;
    std::vector<uint8_t> monitors;
    for (const UnitValue<SupportedIds>& entry : supported.units) {
        // Every unit with a decoded bitmap gets an entry, even if it lists no monitors.
        entryFor(result, entry.unit);
        // Builds the sorted union of monitor ids without the bitmap ids; each monitor is then
        // asked only of the units listing it.
        for (uint8_t id : entry.value.ids) {
            if (!isBitmapId(id) &&
                std::find(monitors.begin(), monitors.end(), id) == monitors.end())
                monitors.push_back(id);
        }
    }
    std::sort(monitors.begin(), monitors.end());
    for (uint8_t monitor : monitors) {
        const std::vector<uint32_t> units = unitsListing(supported, std::span(&monitor, 1));
        for (const auto& [unit, messages] :
             ask(link, {kModeTestResults, monitor}, result.errors, units)) {
            std::vector<TestResult>& results = entryFor(result, unit);
            for (const std::vector<uint8_t>& message : messages) {
                auto decoded = decodeTestResults(message);
                if (!decoded) {
                    result.errors.push_back({unit, decoded.error});
                    continue;
                }
                for (TestResult& test : *decoded.value) {
                    // Results naming a monitor other than the one asked for are reported as errors
                    // and not kept.
                    if (test.monitorId == monitor) {
                        results.push_back(std::move(test));
                    } else {
                        result.errors.push_back({unit, modeName(kModeTestResults) +
                                                           ": wynik OBDMID " +
                                                           hexByte(test.monitorId) +
                                                           " w odpowiedzi na " + hexByte(monitor)});
                    }
                }
            }
        }
    }
    return result;
}

}  // namespace hd::obd
