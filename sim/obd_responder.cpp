#include "sim/obd_responder.h"

#include <algorithm>

namespace hd::sim {
namespace {

constexpr uint8_t kNegativeResponse = 0x7F;
constexpr uint8_t kServiceNotSupported = 0x11;
constexpr uint8_t kNotSupportedOrInvalidFormat = 0x12;
constexpr uint8_t kConditionsNotCorrect = 0x22;
constexpr uint8_t kResponsePending = 0x78;

// A CAN request carries up to six PIDs or OBDMIDs, or three PID-frame pairs;
// a K-line request one.
constexpr size_t kMostIdsOnCan = 6;
constexpr size_t kMostFreezeFramePairsOnCan = 3;
// On the K-line three codes go in one message, and mode 09 data four bytes.
constexpr size_t kCodesPerKLineMessage = 3;
constexpr size_t kInformationBytesPerKLineMessage = 4;

constexpr uint8_t positive(uint8_t mode) {
    return mode | 0x40;
}

bool isBitmap(uint8_t id) {
    return id % 0x20 == 0;
}

// The bitmap at `base` (00, 20, ...): a bit for each of base+1 .. base+0x20
// that the unit supports; any identifier beyond sets the last bit, which says
// that the next bitmap is answered too.
std::vector<uint8_t> supportBitmap(const std::set<uint8_t>& ids, uint8_t base) {
    std::vector<uint8_t> bytes(4, 0);
    for (const uint8_t id : ids) {
        if (id <= base) continue;
        const unsigned bit = std::min(id - base, 0x20) - 1;
        bytes[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    return bytes;
}

bool bitmapAnswered(const std::set<uint8_t>& ids, uint8_t base) {
    return base == 0 || (!ids.empty() && *ids.rbegin() > base);
}

std::optional<std::vector<uint8_t>> bitmapIfAnswered(const std::set<uint8_t>& ids, uint8_t base) {
    if (!bitmapAnswered(ids, base)) return std::nullopt;
    return supportBitmap(ids, base);
}

void appendWord(std::vector<uint8_t>& bytes, uint16_t word) {
    bytes.push_back(static_cast<uint8_t>(word >> 8));
    bytes.push_back(static_cast<uint8_t>(word));
}

std::vector<uint8_t> valueBytes(const ObdPidValue& value, ProtocolDuration now) {
    std::vector<uint8_t> bytes;
    for (const ObdValuePart& part : value) {
        const uint16_t raw = part.value.at(now);
        if (part.width == 2) {
            appendWord(bytes, raw);
        } else {
            bytes.push_back(static_cast<uint8_t>(raw));
        }
    }
    return bytes;
}

// Text in a field of `width` bytes, filled with 00.
std::vector<uint8_t> textField(const std::string& text, size_t width) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(width, 0x00);
    return bytes;
}

// One message of the answer to a request of several identifiers: each one the
// unit has, followed by its data; only the positive mode when it has none.
template <class DataOf>
std::vector<uint8_t> joinedAnswer(uint8_t mode, std::span<const uint8_t> ids, DataOf dataOf) {
    std::vector<uint8_t> message{positive(mode)};
    for (const uint8_t id : ids) {
        if (const std::optional<std::vector<uint8_t>> data = dataOf(id)) {
            message.push_back(id);
            message.insert(message.end(), data->begin(), data->end());
        }
    }
    return message;
}

// "ECM-EngineControl": the acronym in four bytes, "-", the name in fifteen,
// each filled with 00.
std::vector<uint8_t> ecuName(const std::string& name) {
    const size_t dash = name.find('-');
    if (dash == std::string::npos) return textField(name, 20);
    std::vector<uint8_t> bytes = textField(name.substr(0, dash), 4);
    bytes.push_back('-');
    const std::vector<uint8_t> rest = textField(name.substr(dash + 1), 15);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

}  // namespace

SimObdUnit::SimObdUnit(SimObdUnitConfig config) : config_(std::move(config)) {}

std::vector<TimedMessage> SimObdUnit::answer(std::span<const uint8_t> request, ObdLine line) {
    return respond(request, line, false);
}

std::vector<TimedMessage> SimObdUnit::answerPhysical(std::span<const uint8_t> request,
                                                     ObdLine line) {
    return respond(request, line, true);
}

std::vector<TimedMessage> SimObdUnit::respond(std::span<const uint8_t> request, ObdLine line,
                                              bool physical) {
    if (request.empty()) return {};
    const uint8_t mode = request[0];
    const ObdServiceFaults& inject = config_.inject;
    if (inject.silent || inject.silentModes.contains(mode)) return {};
    if (const auto refusal = inject.refusals.find(mode); refusal != inject.refusals.end())
        return timed(mode, {{kNegativeResponse, mode, refusal->second}}, line);
    Content reply = content(request, line);
    if (reply.refusal != 0) {
        // A functional request is not refused for what the unit lacks: other
        // units may have it.
        const bool lacks = reply.refusal != kConditionsNotCorrect;
        if (lacks && !physical) return {};
        return timed(mode, {{kNegativeResponse, mode, reply.refusal}}, line);
    }
    return timed(mode, std::move(reply.messages), line);
}

SimObdUnit::Content SimObdUnit::content(std::span<const uint8_t> request, ObdLine line) {
    const uint8_t mode = request[0];
    const std::span<const uint8_t> rest = request.subspan(1);
    switch (mode) {
        case 0x01:
            return currentData(rest, line);
        case 0x02:
            return freezeFrameData(rest, line);
        case 0x03:
        case 0x07:
        case 0x0A: {
            if (!rest.empty()) return {{}, kNotSupportedOrInvalidFormat};
            const auto& list = mode == 0x03   ? config_.storedCodes
                               : mode == 0x07 ? config_.pendingCodes
                                              : config_.permanentCodes;
            return codes(mode, list, line);
        }
        case 0x04:
            if (!rest.empty()) return {{}, kNotSupportedOrInvalidFormat};
            return clearCodes();
        case 0x06:
            // The K-line form of mode 06 is not J1979's CAN form; this unit has only the latter.
            if (line == ObdLine::KLine || config_.monitorTests.empty())
                return {{}, kServiceNotSupported};
            return monitorResults(rest);
        case 0x09:
            if (rest.size() != 1) return {{}, kNotSupportedOrInvalidFormat};
            return vehicleInformation(rest[0], line);
        default:
            return {{}, kServiceNotSupported};
    }
}

std::set<uint8_t> SimObdUnit::supportedPids() const {
    std::set<uint8_t> pids{0x01};
    for (const auto& [pid, value] : config_.pids)
        pids.insert(pid);
    if (config_.readiness.continuous != 0 || config_.readiness.other != 0) pids.insert(0x41);
    return pids;
}

// PID 01 (since the last clear) and PID 41 (this drive cycle): A the MIL and
// the count of stored codes (PID 01 only), B the continuous monitors with
// bit 3 set for a compression-ignition engine, C the others, D which of them
// are incomplete.
std::vector<uint8_t> SimObdUnit::readiness(bool thisDriveCycle) const {
    const ObdReadiness& r = config_.readiness;
    uint8_t a = 0;
    if (!thisDriveCycle) {
        const size_t stored = std::min<size_t>(config_.storedCodes.size(), 0x7F);
        a = static_cast<uint8_t>((stored > 0 ? 0x80 : 0x00) | stored);
    }
    const uint8_t compression = config_.engine == ObdEngine::Compression ? 0x08 : 0x00;
    const auto b = static_cast<uint8_t>(r.continuous | compression | r.continuousIncomplete << 4);
    return {a, b, r.other, r.otherIncomplete};
}

std::optional<std::vector<uint8_t>> SimObdUnit::pidData(uint8_t pid) const {
    const std::set<uint8_t> pids = supportedPids();
    if (isBitmap(pid)) return bitmapIfAnswered(pids, pid);
    if (!pids.contains(pid)) return std::nullopt;
    if (pid == 0x01 || pid == 0x41) return readiness(pid == 0x41);
    return valueBytes(config_.pids.at(pid), clock::now());
}

SimObdUnit::Content SimObdUnit::currentData(std::span<const uint8_t> pids, ObdLine line) const {
    const size_t most = line == ObdLine::Can ? kMostIdsOnCan : 1;
    if (pids.empty() || pids.size() > most) return {{}, kNotSupportedOrInvalidFormat};
    std::vector<uint8_t> message =
        joinedAnswer(0x01, pids, [this](uint8_t pid) { return pidData(pid); });
    if (message.size() == 1) return {{}, kNotSupportedOrInvalidFormat};
    return {{std::move(message)}};
}

// Frame 0 only: PID 02 gives the code that stored it (00 00 with none), the
// others their values of that moment.
SimObdUnit::Content SimObdUnit::freezeFrameData(std::span<const uint8_t> request,
                                                ObdLine line) const {
    const size_t most = line == ObdLine::Can ? kMostFreezeFramePairsOnCan : 1;
    if (request.empty() || request.size() % 2 != 0 || request.size() / 2 > most)
        return {{}, kNotSupportedOrInvalidFormat};
    const std::optional<ObdFreezeFrame>& frame = config_.freezeFrame;
    std::set<uint8_t> pids{0x02};
    if (frame)
        for (const auto& [pid, data] : frame->pids)
            pids.insert(pid);
    std::vector<uint8_t> message{positive(0x02)};
    for (size_t i = 0; i < request.size(); i += 2) {
        const uint8_t pid = request[i];
        const uint8_t frameNumber = request[i + 1];
        if (frameNumber != 0) continue;
        std::optional<std::vector<uint8_t>> data;
        if (isBitmap(pid)) {
            data = bitmapIfAnswered(pids, pid);
        } else if (pid == 0x02) {
            data = std::vector<uint8_t>{};
            appendWord(*data, frame ? frame->code : 0);
        } else if (frame && frame->pids.contains(pid)) {
            data = frame->pids.at(pid);
        }
        if (!data) continue;
        message.push_back(pid);
        message.push_back(frameNumber);
        message.insert(message.end(), data->begin(), data->end());
    }
    if (message.size() == 1) return {{}, kNotSupportedOrInvalidFormat};
    return {{std::move(message)}};
}

// CAN: one message with the count of codes; K-line: three codes a message,
// the last filled with 00 00, one message of zeros when there is none.
SimObdUnit::Content SimObdUnit::codes(uint8_t mode, const std::vector<uint16_t>& list,
                                      ObdLine line) const {
    if (line == ObdLine::Can) {
        std::vector<uint8_t> message{positive(mode), static_cast<uint8_t>(list.size())};
        for (const uint16_t code : list)
            appendWord(message, code);
        return {{std::move(message)}};
    }
    Content reply;
    for (size_t first = 0; first == 0 || first < list.size(); first += kCodesPerKLineMessage) {
        std::vector<uint8_t> message{positive(mode)};
        for (size_t i = first; i < first + kCodesPerKLineMessage; ++i)
            appendWord(message, i < list.size() ? list[i] : 0);
        reply.messages.push_back(std::move(message));
    }
    return reply;
}

// As a real unit does: stored and pending codes and the freeze frame go, the
// permanent codes stay until the monitors see the fault gone, and every
// monitor has to run again.
SimObdUnit::Content SimObdUnit::clearCodes() {
    if (config_.engineRunning) return {{}, kConditionsNotCorrect};
    config_.storedCodes.clear();
    config_.pendingCodes.clear();
    config_.freezeFrame.reset();
    config_.readiness.otherIncomplete = config_.readiness.other;
    return {{{positive(0x04)}}};
}

// Each test of a monitor: OBDMID, TID, UASID, value, minimum, maximum.
SimObdUnit::Content SimObdUnit::monitorResults(std::span<const uint8_t> monitors) const {
    if (monitors.empty() || monitors.size() > kMostIdsOnCan)
        return {{}, kNotSupportedOrInvalidFormat};
    std::set<uint8_t> supported;
    for (const ObdMonitorTest& test : config_.monitorTests)
        supported.insert(test.monitor);
    const auto results = [&](uint8_t monitor) -> std::optional<std::vector<uint8_t>> {
        if (isBitmap(monitor)) return bitmapIfAnswered(supported, monitor);
        if (!supported.contains(monitor)) return std::nullopt;
        std::vector<uint8_t> data;
        for (const ObdMonitorTest& test : config_.monitorTests) {
            if (test.monitor != monitor) continue;
            // The OBDMID before the first test is the one joinedAnswer writes.
            if (!data.empty()) data.push_back(monitor);
            data.push_back(test.test);
            data.push_back(test.unitScaling);
            appendWord(data, test.value);
            appendWord(data, test.min);
            appendWord(data, test.max);
        }
        return data;
    };
    std::vector<uint8_t> message = joinedAnswer(0x06, monitors, results);
    if (message.size() == 1) return {{}, kNotSupportedOrInvalidFormat};
    return {{std::move(message)}};
}

// On CAN an infotype answers in one message: its number of data items, then
// the items. On the K-line its data goes four bytes a message, each numbered
// from 1, the VIN after three bytes of 00; the odd infotype below it gives
// the count of those messages; the compression-ignition counters (0B) are
// CAN only.
SimObdUnit::Content SimObdUnit::vehicleInformation(uint8_t infoType, ObdLine line) const {
    struct Items {
        uint8_t count = 0;
        std::vector<uint8_t> data;
    };
    std::map<uint8_t, Items> info;
    if (!config_.vin.empty()) info[0x02] = {1, textField(config_.vin, config_.vin.size())};
    for (const std::string& id : config_.calibrationIds) {
        Items& items = info[0x04];
        ++items.count;
        const auto field = textField(id, 16);
        items.data.insert(items.data.end(), field.begin(), field.end());
    }
    for (const uint32_t cvn : config_.cvns) {
        Items& items = info[0x06];
        ++items.count;
        appendWord(items.data, static_cast<uint16_t>(cvn >> 16));
        appendWord(items.data, static_cast<uint16_t>(cvn));
    }
    const uint8_t performance = config_.engine == ObdEngine::Spark ? 0x08 : 0x0B;
    for (const uint16_t counter : config_.inUsePerformance) {
        Items& items = info[performance];
        ++items.count;
        appendWord(items.data, counter);
    }
    if (!config_.name.empty()) info[0x0A] = {1, ecuName(config_.name)};

    if (line == ObdLine::KLine) {
        info.erase(0x0B);
        if (info.contains(0x02)) info[0x02].data.insert(info[0x02].data.begin(), 3, 0x00);
    }
    const auto messagesOf = [](const Items& items) {
        return (items.data.size() + kInformationBytesPerKLineMessage - 1) /
               kInformationBytesPerKLineMessage;
    };
    std::set<uint8_t> supported;
    for (const auto& [type, items] : info) {
        supported.insert(type);
        if (line == ObdLine::KLine) supported.insert(type - 1);
    }
    if (supported.empty()) return {{}, kServiceNotSupported};

    const uint8_t mode = positive(0x09);
    if (infoType == 0x00) {
        std::vector<uint8_t> message{mode, 0x00};
        if (line == ObdLine::KLine) message.push_back(0x01);
        const auto bitmap = supportBitmap(supported, 0x00);
        message.insert(message.end(), bitmap.begin(), bitmap.end());
        return {{std::move(message)}};
    }
    if (!supported.contains(infoType)) return {{}, kNotSupportedOrInvalidFormat};
    if (line == ObdLine::KLine && infoType % 2 == 1) {
        const auto count = static_cast<uint8_t>(messagesOf(info.at(infoType + 1)));
        return {{{mode, infoType, count}}};
    }
    const Items& items = info.at(infoType);
    if (line == ObdLine::Can) {
        std::vector<uint8_t> message{mode, infoType, items.count};
        message.insert(message.end(), items.data.begin(), items.data.end());
        return {{std::move(message)}};
    }
    // The last message is filled with 00 (an odd number of counters).
    std::vector<uint8_t> data = items.data;
    data.resize(messagesOf(items) * kInformationBytesPerKLineMessage, 0x00);
    Content reply;
    for (size_t i = 0; i < messagesOf(items); ++i) {
        std::vector<uint8_t> message{mode, infoType, static_cast<uint8_t>(i + 1)};
        const auto from =
            data.begin() + static_cast<ptrdiff_t>(i * kInformationBytesPerKLineMessage);
        message.insert(message.end(), from, from + kInformationBytesPerKLineMessage);
        reply.messages.push_back(std::move(message));
    }
    return reply;
}

// Real units answer within 2 to 10 ms on CAN and 26 to 34 ms after the
// request on the K-line (P2 starts at 25 ms there); the time varies from one
// answer to the next.
ProtocolDuration SimObdUnit::answerTime(ObdLine line) {
    const unsigned shortest = line == ObdLine::Can ? 2 : 26;
    return std::chrono::milliseconds(shortest + (messagesTimed_++ * 7) % 9);
}

std::vector<TimedMessage> SimObdUnit::timed(uint8_t mode,
                                            std::vector<std::vector<uint8_t>> messages,
                                            ObdLine line) {
    const ObdServiceFaults& inject = config_.inject;
    const bool pending = inject.pendingCount > 0 &&
                         (inject.pendingModes.empty() || inject.pendingModes.contains(mode));
    std::vector<TimedMessage> out;
    const auto delayBefore = [&](bool afterPending) -> ProtocolDuration {
        if (out.empty()) return inject.answerDelay ? *inject.answerDelay : answerTime(line);
        return afterPending ? inject.pendingDelay : answerTime(line);
    };
    if (pending) {
        for (unsigned i = 0; i < inject.pendingCount; ++i)
            out.push_back({delayBefore(true), {kNegativeResponse, mode, kResponsePending}});
    }
    for (size_t i = 0; i < messages.size(); ++i)
        out.push_back({delayBefore(pending && i == 0), std::move(messages[i])});
    return out;
}

}  // namespace hd::sim
