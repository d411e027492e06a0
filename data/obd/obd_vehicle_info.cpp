/*
 * Decodes mode 09 vehicle information from the raw messages of one unit. infoPayload first
 * assembles the data bytes. On CAN it takes exactly one message and the item count after the
 * InfoType. On the K-line it checks each message, sorts them by message counter and joins their
 * four data bytes. splitItems then cuts the bytes into fixed-length items, or singleTextBytes
 * takes one text of a known length. readText turns bytes into printable text and records the
 * characters it had to replace. Every failure returns a Decoded failure built by infoError.
 */
#include "data/obd/obd_vehicle_info.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "data/obd/obd_pids.h"

namespace hd::obd {

namespace {

constexpr uint8_t kMode = 0x09;
constexpr size_t kKLineDataBytes = 4;
constexpr size_t kVinLength = 17;
constexpr size_t kCalibrationIdLength = 16;
constexpr size_t kVerificationNumberLength = 4;
constexpr size_t kEcuNameLength = 20;
constexpr size_t kEcuAcronymLength = 4;

// The data bytes of one InfoType from one unit, and on CAN the number of data
// items the unit gave.
struct InfoPayload {
    std::optional<size_t> itemCount;
    std::vector<uint8_t> bytes;
};

std::string infoError(uint8_t infoType, std::string_view what) {
    return modeName(kMode) + ", InfoType " + hexByte(infoType) + ": " + std::string(what);
}

// CAN carries an InfoType in a single message, so zero or several messages are an error.
Decoded<InfoPayload> canPayload(std::span<const std::vector<uint8_t>> messages, uint8_t infoType) {
    if (messages.size() != 1)
        return Decoded<InfoPayload>::failure(infoError(infoType, "więcej niż jedna odpowiedź"));
    const std::vector<uint8_t>& message = messages[0];
    // The bitmaps come without a count of data items.
    const size_t header = isBitmapId(infoType) ? 2 : 3;
    if (std::string error = checkAnswer(message, kMode, header); !error.empty())
        return Decoded<InfoPayload>::failure(error);
    if (message[1] != infoType)
        return Decoded<InfoPayload>::failure(infoError(infoType, "odpowiedź na inny InfoType"));
    InfoPayload payload;
    // Only CAN messages that are not bitmaps give an item count. K-line and bitmap payloads leave
    // itemCount empty, which makes splitItems and singleTextBytes skip their count checks.
    if (header == 3) payload.itemCount = message[2];
    payload.bytes.assign(message.begin() + static_cast<std::ptrdiff_t>(header), message.end());
    return {std::move(payload), {}};
}

Decoded<InfoPayload> kLinePayload(std::span<const std::vector<uint8_t>> messages,
                                  uint8_t infoType) {
    // Pointers into the caller's messages, valid only during this call. They let sorting avoid
    // copying the messages.
    std::vector<const std::vector<uint8_t>*> ordered;
    for (const std::vector<uint8_t>& message : messages) {
        if (std::string error = checkAnswer(message, kMode, 3 + kKLineDataBytes); !error.empty())
            return Decoded<InfoPayload>::failure(error);
        if (message[1] != infoType)
            return Decoded<InfoPayload>::failure(infoError(infoType, "odpowiedź na inny InfoType"));
        // Each K-line message must be exactly the mode byte, InfoType, counter and four data
        // bytes, seven bytes in all.
        if (message.size() != 3 + kKLineDataBytes)
            return Decoded<InfoPayload>::failure(
                infoError(infoType, "wiadomość nie ma 4 bajtów danych"));
        ordered.push_back(&message);
    }
    if (ordered.empty())
        return Decoded<InfoPayload>::failure(infoError(infoType, "brak wiadomości"));
    // Messages may arrive out of order. After sorting, the counters must run 1, 2, ... n. Example:
    // counters 2, 1, 3 pass, while 1, 1, 3 fail at the second message.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto* a, const auto* b) { return (*a)[2] < (*b)[2]; });
    InfoPayload payload;
    for (size_t i = 0; i < ordered.size(); ++i) {
        if ((*ordered[i])[2] != i + 1)
            return Decoded<InfoPayload>::failure(
                infoError(infoType, "brakująca lub powtórzona wiadomość " + std::to_string(i + 1)));
        // Joins the four data bytes of each message in counter order. Five messages give 20 bytes.
        payload.bytes.insert(payload.bytes.end(), ordered[i]->begin() + 3, ordered[i]->end());
    }
    return {std::move(payload), {}};
}

Decoded<InfoPayload> infoPayload(std::span<const std::vector<uint8_t>> messages, uint8_t infoType,
                                 ObdFraming framing) {
    // Any framing other than Can is assembled as K-line.
    return framing == ObdFraming::Can ? canPayload(messages, infoType)
                                      : kLinePayload(messages, infoType);
}

// The items of `itemLength` bytes of a payload; on CAN their number must be
// the one the unit gave.
Decoded<std::vector<std::span<const uint8_t>>> splitItems(const InfoPayload& payload,
                                                          uint8_t infoType, size_t itemLength) {
    using Result = Decoded<std::vector<std::span<const uint8_t>>>;
    // Example: 32 bytes of calibration IDs split into 2 items of 16. 30 bytes, or no bytes at all,
    // fail.
    if (payload.bytes.empty() || payload.bytes.size() % itemLength != 0)
        return Result::failure(infoError(infoType, "długość danych nie dzieli się na pozycje po " +
                                                       std::to_string(itemLength) + " bajtów"));
    const size_t count = payload.bytes.size() / itemLength;
    if (payload.itemCount && *payload.itemCount != count)
        return Result::failure(infoError(infoType, "liczba pozycji nie zgadza się z długością"));
    // The spans point into payload.bytes, so the payload must outlive them. Each caller keeps its
    // payload alive in a local Decoded while it reads the items.
    std::vector<std::span<const uint8_t>> items;
    for (size_t i = 0; i < count; ++i)
        items.push_back(std::span(payload.bytes).subspan(i * itemLength, itemLength));
    return {std::move(items), {}};
}

// Trailing 00 bytes fill a shorter text and are dropped.
InfoText readText(std::span<const uint8_t> bytes) {
    // Only trailing zeros are trimmed. A leading or inner 00 stays and is reported as a non-ASCII
    // character.
    while (!bytes.empty() && bytes.back() == 0)
        bytes = bytes.first(bytes.size() - 1);
    InfoText text;
    // Positions are 1-based within the trimmed bytes. Example: 41 00 42 00 gives "A?B", with the
    // 00 at position 2 named in problem.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] >= 0x20 && bytes[i] <= 0x7E) {
            text.text += static_cast<char>(bytes[i]);
            continue;
        }
        text.text += '?';
        if (!text.problem.empty()) text.problem += ", ";
        text.problem += "znak 0x" + hexByte(bytes[i]) + " na pozycji " + std::to_string(i + 1);
    }
    if (!text.problem.empty()) text.problem = "znaki spoza ASCII: " + text.problem;
    return text;
}

// The bytes of an InfoType that holds one text of `length` bytes.
Decoded<std::vector<uint8_t>> singleTextBytes(std::span<const std::vector<uint8_t>> messages,
                                              uint8_t infoType, ObdFraming framing, size_t length) {
    using Result = Decoded<std::vector<uint8_t>>;
    Decoded<InfoPayload> payload = infoPayload(messages, infoType, framing);
    if (!payload) return Result::failure(payload.error);
    // On CAN a single text must be declared as exactly one item.
    if (payload.value->itemCount && *payload.value->itemCount != 1)
        return Result::failure(infoError(infoType, "oczekiwano jednej pozycji"));
    std::span<const uint8_t> bytes = payload.value->bytes;
    // Padding in front (the K-line VIN has three 00 bytes) makes a text longer than its length.
    while (bytes.size() > length && bytes.front() == 0)
        bytes = bytes.subspan(1);
    // A text whose content begins with 00 keeps that byte once it is at the target length. Any
    // other size, after stripping the leading padding, is an error.
    if (bytes.size() != length)
        return Result::failure(infoError(infoType, "tekst ma " + std::to_string(bytes.size()) +
                                                       " bajtów zamiast " +
                                                       std::to_string(length)));
    return {std::vector<uint8_t>(bytes.begin(), bytes.end()), {}};
}

// Counter names in the order the counters come in InfoType 08. Counters beyond the 20 names get a
// numbered fallback name.
constexpr std::array<std::string_view, 20> kSparkCounters{"Warunki monitorowania OBD spełnione",
                                                          "Cykle zapłonu",
                                                          "Katalizator rząd 1 - wykonane",
                                                          "Katalizator rząd 1 - warunki",
                                                          "Katalizator rząd 2 - wykonane",
                                                          "Katalizator rząd 2 - warunki",
                                                          "Sonda lambda rząd 1 - wykonane",
                                                          "Sonda lambda rząd 1 - warunki",
                                                          "Sonda lambda rząd 2 - wykonane",
                                                          "Sonda lambda rząd 2 - warunki",
                                                          "EGR / VVT - wykonane",
                                                          "EGR / VVT - warunki",
                                                          "Powietrze wtórne - wykonane",
                                                          "Powietrze wtórne - warunki",
                                                          "Układ EVAP - wykonane",
                                                          "Układ EVAP - warunki",
                                                          "Wtórna sonda lambda rząd 1 - wykonane",
                                                          "Wtórna sonda lambda rząd 1 - warunki",
                                                          "Wtórna sonda lambda rząd 2 - wykonane",
                                                          "Wtórna sonda lambda rząd 2 - warunki"};

// The 18 counter names for InfoType 0B, used the same way.
constexpr std::array<std::string_view, 18> kCompressionCounters{
    "Warunki monitorowania OBD spełnione",
    "Cykle zapłonu",
    "Katalizator NMHC - wykonane",
    "Katalizator NMHC - warunki",
    "Katalizator NOx / SCR - wykonane",
    "Katalizator NOx / SCR - warunki",
    "Pochłaniacz NOx - wykonane",
    "Pochłaniacz NOx - warunki",
    "Filtr cząstek stałych - wykonane",
    "Filtr cząstek stałych - warunki",
    "Czujnik spalin - wykonane",
    "Czujnik spalin - warunki",
    "EGR / VVT - wykonane",
    "EGR / VVT - warunki",
    "Ciśnienie doładowania - wykonane",
    "Ciśnienie doładowania - warunki",
    "Układ paliwowy - wykonane",
    "Układ paliwowy - warunki"};

}  // namespace

Decoded<std::vector<uint8_t>> decodeSupportedInfoTypes(
    std::span<const std::vector<uint8_t>> messages, uint8_t base, ObdFraming framing) {
    Decoded<InfoPayload> payload = infoPayload(messages, base, framing);
    if (!payload) return Decoded<std::vector<uint8_t>>::failure(payload.error);
    // A bitmap payload has exactly four bytes, covering the 32 InfoTypes that follow base.
    if (payload.value->bytes.size() != 4)
        return Decoded<std::vector<uint8_t>>::failure(
            infoError(base, "mapa bitowa nie ma 4 bajtów"));
    return {idsFromBitmap(base, payload.value->bytes), {}};
}

Decoded<InfoText> decodeVinInfo(std::span<const std::vector<uint8_t>> messages,
                                ObdFraming framing) {
    Decoded<std::vector<uint8_t>> bytes = singleTextBytes(messages, kInfoVin, framing, kVinLength);
    if (!bytes) return Decoded<InfoText>::failure(bytes.error);
    // Example: a K-line VIN arrives as 20 bytes whose three leading zeros singleTextBytes strips,
    // leaving 17.
    return {readText(*bytes.value), {}};
}

Decoded<InfoText> decodeEcuName(std::span<const std::vector<uint8_t>> messages,
                                ObdFraming framing) {
    Decoded<std::vector<uint8_t>> bytes =
        singleTextBytes(messages, kInfoEcuName, framing, kEcuNameLength);
    if (!bytes) return Decoded<InfoText>::failure(bytes.error);
    // The acronym fills its four bytes with 00 before the "-" and the name.
    const std::span<const uint8_t> all = *bytes.value;
    // The acronym is read as its own four bytes so that its 00 filling is trimmed before the rest
    // is appended. Example: "ECM", 00, then "-EngineControl" becomes "ECM-EngineControl".
    // Positions in a problem from the rest count from the start of the rest, not of all 20 bytes.
    InfoText name = readText(all.first(kEcuAcronymLength));
    const InfoText rest = readText(all.subspan(kEcuAcronymLength));
    name.text += rest.text;
    // Problems of the two parts are joined with "; ".
    if (!rest.problem.empty()) name.problem += (name.problem.empty() ? "" : "; ") + rest.problem;
    return {std::move(name), {}};
}

Decoded<std::vector<InfoText>> decodeCalibrationIds(std::span<const std::vector<uint8_t>> messages,
                                                    ObdFraming framing) {
    using Result = Decoded<std::vector<InfoText>>;
    Decoded<InfoPayload> payload = infoPayload(messages, kInfoCalibrationIds, framing);
    if (!payload) return Result::failure(payload.error);
    auto items = splitItems(*payload.value, kInfoCalibrationIds, kCalibrationIdLength);
    if (!items) return Result::failure(items.error);
    std::vector<InfoText> texts;
    // Each 16-byte item is read on its own, so the zero filling of a shorter ID is dropped per
    // item.
    for (std::span<const uint8_t> item : *items.value)
        texts.push_back(readText(item));
    return {std::move(texts), {}};
}

Decoded<std::vector<std::string>> decodeVerificationNumbers(
    std::span<const std::vector<uint8_t>> messages, ObdFraming framing) {
    using Result = Decoded<std::vector<std::string>>;
    Decoded<InfoPayload> payload = infoPayload(messages, kInfoVerificationNumbers, framing);
    if (!payload) return Result::failure(payload.error);
    auto items = splitItems(*payload.value, kInfoVerificationNumbers, kVerificationNumberLength);
    if (!items) return Result::failure(items.error);
    std::vector<std::string> numbers;
    for (std::span<const uint8_t> item : *items.value) {
        std::string number;
        // Each byte becomes two hexadecimal digits, so a four-byte item gives eight.
        for (uint8_t byte : item)
            number += hexByte(byte);
        numbers.push_back(std::move(number));
    }
    return {std::move(numbers), {}};
}

Decoded<InUsePerformance> decodeInUsePerformance(std::span<const std::vector<uint8_t>> messages,
                                                 uint8_t infoType, ObdFraming framing) {
    using Result = Decoded<InUsePerformance>;
    const bool spark = infoType == kInfoSparkPerformance;
    // The InfoType selects both the ignition type and the counter names, so only 08 and 0B are
    // accepted.
    if (!spark && infoType != kInfoCompressionPerformance)
        return Result::failure(infoError(infoType, "to nie są liczniki monitorów"));
    Decoded<InfoPayload> payload = infoPayload(messages, infoType, framing);
    if (!payload) return Result::failure(payload.error);
    // Items of two bytes, so an odd byte count fails in splitItems.
    auto items = splitItems(*payload.value, infoType, 2);
    if (!items) return Result::failure(items.error);
    const std::span<const std::string_view> names =
        spark ? std::span<const std::string_view>(kSparkCounters)
              : std::span<const std::string_view>(kCompressionCounters);
    InUsePerformance performance;
    performance.ignition = spark ? IgnitionType::Spark : IgnitionType::Compression;
    for (size_t i = 0; i < items.value->size(); ++i) {
        const std::span<const uint8_t> item = (*items.value)[i];
        std::string name =
            i < names.size() ? std::string(names[i]) : "Licznik " + std::to_string(i + 1);
        performance.counters.push_back(
            {std::move(name), static_cast<uint16_t>(item[0] << 8 | item[1])});
    }
    return {std::move(performance), {}};
}

}  // namespace hd::obd
