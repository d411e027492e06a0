/*
 * Builds a Kwp2000UnitConfig from one JSON object under kwp2000Units, reading each key through
 * ProfileEntry, whose fail reports the key with its message. kwp2000UnitFromProfile first checks
 * the connection settings: address, line, key bytes, CAN identifier and block size. It then reads
 * identification, coding, functions and login. Last come the lists of faults, groups, basic
 * settings, output tests, adaptation channels and injections. The helpers above it turn the nested
 * forms into bytes: measuring values, timestamps, fault environments and the answers to extended
 * identification options.
 */
#include "sim/kwp2000_profile.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "link/kwp2000/kwp2000_answers.h"
#include "sim/profile_entry.h"

namespace hd::sim {
namespace {

using nlohmann::json;
using Kind = KwpSimInjection::Kind;
using Entry = ProfileEntry;

// A value: {"type", "a", "b"} with b fixed or {"min", "max", "period"}; or
// {"type", "raw": "hex bytes"}; or {"type", "text"} for the text types.
std::vector<KwpSimValue> values(const Entry& owner, size_t most) {
    // Each entry becomes one value. Raw hex bytes take precedence, then text, then the a byte with
    // a b that may move. The count is checked only after all entries are read: against 4 for
    // groups, tests and channels, and against 10 for faults.
    std::vector<KwpSimValue> result;
    for (const Entry& entry : owner.list("values")) {
        KwpSimValue value;
        value.type = static_cast<uint8_t>(entry["type"].number(0xFF));
        if (entry.has("raw")) {
            value.raw = entry["raw"].hexBytes();
        } else if (entry.has("text")) {
            const std::string text = entry["text"].text();
            // Types 95 and 118 carry the length of their text before it.
            if (value.type == 0x5F || value.type == 0x76)
                value.raw.push_back(static_cast<uint8_t>(text.size()));
            // For type 5F, the text "AB" becomes raw 02 41 42; the other text types carry only the
            // characters.
            value.raw.insert(value.raw.end(), text.begin(), text.end());
        } else {
            value.a = static_cast<uint8_t>(entry["a"].number(0xFF));
            value.b = entry["b"].moving(0xFF);
        }
        result.push_back(std::move(value));
    }
    if (result.size() > most) owner.fail("holds more than " + std::to_string(most) + " values");
    return result;
}

// Serves both the groups and the basicSettings keys, so basic settings are written in the same
// form as groups.
std::vector<KwpSimGroup> groups(const Entry& unit, const char* key) {
    std::vector<KwpSimGroup> result;
    for (const Entry& group : unit.list(key))
        result.push_back({static_cast<uint8_t>(group["group"].number(0xFF)), values(group, 4)});
    return result;
}

// "YYYY-MM-DD hh:mm:ss", the year from 2000 to 2063.
KwpSimTimestamp timestamp(const Entry& entry) {
    // Reads six unsigned numbers in turn, each followed by exactly one separator character of any
    // kind, so numbers without leading zeros pass too.
    const std::string text = entry.text();
    unsigned parts[6] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (unsigned& part : parts) {
        const auto parsed = std::from_chars(at, end, part);
        if (parsed.ec != std::errc()) entry.fail("must read YYYY-MM-DD hh:mm:ss");
        // At the end of the text the pointer stays put, so a missing part makes the next
        // from_chars fail.
        at = parsed.ptr + (parsed.ptr != end ? 1 : 0);
    }
    const KwpSimTimestamp t{static_cast<uint8_t>(parts[0] - 2000), static_cast<uint8_t>(parts[1]),
                            static_cast<uint8_t>(parts[2]),        static_cast<uint8_t>(parts[3]),
                            static_cast<uint8_t>(parts[4]),        static_cast<uint8_t>(parts[5])};
    // The year is checked on parts[0] because for a year before 2000 the unsigned subtraction
    // above wraps, and the byte alone would not show it. The year 2063 gives 63, the largest year
    // that fits the unit's 6-bit year field.
    if (parts[0] < 2000 || parts[0] > 2063 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59)
        entry.fail("must read YYYY-MM-DD hh:mm:ss, from the year 2000 to 2063");
    return t;
}

KwpSimFault fault(const Entry& entry) {
    // present is false unless given. The environment block is used only when its key exists; its
    // missing fields take defaults, and mileage, storedAt and operatingTime stay empty when
    // absent. When both storedAt and operatingTime are given, faultDetail sends storedAt.
    KwpSimFault f;
    f.code = static_cast<uint16_t>(entry["code"].number(0xFFFF));
    f.status = static_cast<uint8_t>(entry["status"].number(0xFF));
    f.present = entry.has("present") && entry["present"].flag();
    f.environment = entry.has("environment");
    if (f.environment) {
        const Entry environment = entry["environment"];
        f.priority = static_cast<uint8_t>(environment.number("priority", 0x0F, 0xFF));
        f.frequency = static_cast<uint8_t>(environment.number("frequency", 0xFE, 0xFF));
        f.unlearningCounter = static_cast<uint8_t>(environment.number("counter", 0xFE, 0xFF));
        // The mileage stops at FFFFFE; faultDetail sends FFFFFF when none is set.
        if (environment.has("mileage")) f.mileage = environment["mileage"].number(0xFFFFFE);
        if (environment.has("storedAt")) f.storedAt = timestamp(environment["storedAt"]);
        if (environment.has("operatingTime"))
            f.operatingTime = environment["operatingTime"].number(0x7FFFFFFF);
    }
    f.values = values(entry, 10);
    return f;
}

// Bytes of an extended identification answer: numbers are bytes, texts their
// characters, {"counted": text} a length byte and the text, {"number": n,
// "bytes": k} n big-endian in k bytes, {"block": [device, importer, workshop]}
// the 48-bit workshop block.
std::vector<uint8_t> answerBytes(const Entry& items) {
    // Items are appended in list order, and each is named "item i" so that a failure points at it.
    std::vector<uint8_t> bytes;
    if (!items.value().is_array()) items.fail("must be a list");
    // Writes the low count bytes of value, high byte first: 0x1234 in 3 bytes gives 00 12 34.
    const auto bigEndian = [&bytes](uint64_t value, size_t count) {
        for (size_t i = count; i-- > 0;)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    for (size_t i = 0; i < items.value().size(); ++i) {
        const Entry item(items.value()[i], "item " + std::to_string(i));
        if (item.value().is_number()) {
            bytes.push_back(static_cast<uint8_t>(item.number(0xFF)));
        } else if (item.value().is_string()) {
            const std::string text = item.text();
            bytes.insert(bytes.end(), text.begin(), text.end());
        } else if (item.has("counted")) {
            const std::string text = item["counted"].text();
            // The length byte counts itself: "AB" gives 03 41 42.
            bytes.push_back(static_cast<uint8_t>(text.size() + 1));
            bytes.insert(bytes.end(), text.begin(), text.end());
        } else if (item.has("number")) {
            const size_t count = item["bytes"].number(4);
            bigEndian(item["number"].number(0xFFFFFFFF), count);
        } else {
            const json& block = item["block"].value();
            if (!block.is_array() || block.size() != 3) item.fail("block needs three numbers");
            // The device number takes 21 bits from bit 27, the importer 10 bits from bit 17 and
            // the workshop code the low 17 bits, matching how the unit packs its identification.
            // For example, [1, 2, 3] gives 00 00 08 04 00 03.
            bigEndian(uint64_t{block[0].get<uint32_t>() & 0x1FFFFFu} << 27 |
                          uint64_t{block[1].get<uint32_t>() & 0x3FFu} << 17 |
                          (block[2].get<uint32_t>() & 0x1FFFFu),
                      6);
        }
    }
    return bytes;
}

Kind injectionKind(const Entry& entry) {
    static const std::pair<const char*, Kind> kKinds[] = {
        {"badChecksum", Kind::BadChecksum},
        {"noAnswer", Kind::NoAnswer},
        {"refused", Kind::Refused},
        {"pending", Kind::Pending},
        {"notReady", Kind::NotReady},
        {"breakInAnswer", Kind::BreakInAnswer},
        {"disconnectInAnswer", Kind::DisconnectInAnswer},
        {"foreignFrames", Kind::ForeignFrames},
        {"stopAcknowledging", Kind::StopAcknowledging},
        {"splitAnswer", Kind::SplitAnswer},
    };
    // Names must match exactly, case included; any other name fails.
    const std::string name = entry.text();
    for (const auto& [text, kind] : kKinds)
        if (name == text) return kind;
    entry.fail("is not a kind of misbehaviour");
}

}  // namespace

Kwp2000UnitConfig kwp2000UnitFromProfile(const json& json) {
    const Entry unit(json, "kwp2000Units");
    if (!json.is_object()) unit.fail("must hold objects");
    Kwp2000UnitConfig config;
    const auto address = unit["address"].hexBytes();
    // hexBytes yields a list, so a value of two bytes fails on its length as well as on its range.
    if (address.size() != 1 || address[0] == 0 || address[0] > 0x7F)
        unit["address"].fail("must be one byte from 01 to 7F");
    config.address = address[0];
    // A missing line means the K-line; onCan is set only for "can".
    const std::string line = unit.has("line") ? unit["line"].text() : "kline";
    if (line != "kline" && line != "can") unit["line"].fail("must be \"kline\" or \"can\"");
    config.onCan = line == "can";
    if (unit.has("keyBytes")) {
        const auto keys = unit["keyBytes"].hexBytes();
        if (keys.size() != 2) unit["keyBytes"].fail("must be two bytes");
        config.keyBytes = {keys[0], keys[1]};
    }
    if (unit.has("canIdentifier")) {
        const auto identifier = unit["canIdentifier"].hexBytes();
        // A first byte of at most 07 keeps the value within 11 bits: "07 40" gives 0x740.
        if (identifier.size() != 2 || identifier[0] > 0x07)
            unit["canIdentifier"].fail("must be an 11-bit identifier such as \"07 40\"");
        config.canIdentifier = static_cast<uint16_t>(identifier[0] << 8 | identifier[1]);
    }
    config.blockSize = static_cast<uint8_t>(unit.number("blockSize", 0x0F, 0x0F));
    // A block size of 0 is refused, so the accepted range is 1 to 15.
    if (config.blockSize == 0) unit["blockSize"].fail("must be 1 to 15");

    config.partNumber = unit.text("partNumber");
    config.version = unit.text("version");
    config.component = unit.text("component");
    config.codingKind = static_cast<uint8_t>(unit.number("codingKind", 0xFF, 0x03));
    // These bounds match the fields the unit sends. The coding goes out in 3 bytes masked to 23
    // bits. The workshop code, importer and device number fill the 17, 10 and 21 bits of the
    // 48-bit block.
    config.coding = unit.number("coding", 0x7FFFFF, 0);
    if (unit.has("longCoding")) config.longCoding = unit["longCoding"].hexBytes();
    config.workshopCode = unit.number("workshopCode", 0x1FFFF, 0);
    config.importer = static_cast<uint16_t>(unit.number("importer", 0x3FF, 0));
    config.deviceNumber = unit.number("deviceNumber", 0x1FFFFF, 0);
    if (unit.has("extendedIdentification")) {
        const Entry options = unit["extendedIdentification"];
        if (!options.value().is_object()) options.fail("must map options to answers");
        for (const auto& [option, items] : options.value().items()) {
            const auto optionByte = kwp2000::parseHexBytes(option);
            if (!optionByte || optionByte->size() != 1)
                options.fail("keys must be one hexadecimal byte");
            // Each option key must parse to exactly one byte. Its list becomes that option's
            // answer, sent after 5A and the option byte.
            config.extendedIdentification[(*optionByte)[0]] = answerBytes(Entry(items, option));
        }
    }
    for (const Entry& function : unit.list("functions"))
        config.functions.push_back(static_cast<uint8_t>(function.number(0xFF)));
    // The login settings are read from the whole unit object.
    config.login = unitLoginFromProfile(unit.value());

    for (const Entry& entry : unit.list("faultCodes"))
        config.faults.push_back(fault(entry));
    config.groups = groups(unit, "groups");
    config.basicSettings = groups(unit, "basicSettings");
    for (const Entry& test : unit.list("outputTests"))
        config.outputTests.push_back(
            {static_cast<uint16_t>(test["element"].number(0xFFFF)), values(test, 4)});
    for (const Entry& channel : unit.list("adaptation")) {
        KwpSimAdaptationChannel c;
        c.channel = static_cast<uint8_t>(channel["channel"].number(0xFF));
        c.value = static_cast<uint16_t>(channel["value"].number(0xFFFF));
        c.min = static_cast<uint16_t>(channel.number("min", 0xFFFF, 0));
        c.max = static_cast<uint16_t>(channel.number("max", 0xFFFF, 0xFFFF));
        // form defaults to "list"; listForm chooses how an adaptation reading lays out the
        // channel's values.
        const std::string form = channel.has("form") ? channel["form"].text() : "list";
        if (form != "list" && form != "block")
            channel["form"].fail("must be \"list\" or \"block\"");
        c.listForm = form == "list";
        c.values = values(channel, 4);
        config.adaptation.push_back(std::move(c));
    }
    for (const Entry& entry : unit.list("inject")) {
        KwpSimInjection injection;
        injection.kind = injectionKind(entry["kind"]);
        // Without a request key, the empty prefix matches every request.
        if (entry.has("request")) injection.request = entry["request"].hexBytes();
        // count is what misbehaviour hands back when this injection fires: for Pending the number
        // of pending answers, for SplitAnswer the number of parts. times, when given, caps how
        // often the injection fires.
        injection.count = entry.number("count", 1000, 1);
        if (entry.has("times")) injection.times = entry["times"].number(0xFFFF);
        config.inject.push_back(std::move(injection));
    }
    return config;
}

}  // namespace hd::sim
