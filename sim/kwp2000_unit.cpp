/*
 * Kwp2000Unit answers KWP2000 requests independently of the line. answer logs each request,
 * applies injected misbehaviour and returns a list of answers with their delays, while reply
 * dispatches on the service byte to handlers that build the response bytes from config_. Writes
 * change config_ itself (cleared faults, coding with its workshop block, saved adaptation values),
 * so they stay for later connections. The routine state for basic settings, output tests and
 * adaptation lasts one connection and is cleared by connect and by stop communication. Routines
 * run start (B8), then step (B9 or BB), then read (BA); a step or read without its start is
 * refused.
 */
#include "sim/kwp2000_unit.h"

#include <algorithm>

namespace hd::sim {
namespace {

using namespace kwp2000_timing;

// A refusal is 7F, then the refused service, then one of the codes below.
constexpr uint8_t kNegative = 0x7F;
// Response codes of a refusal.
constexpr uint8_t kServiceNotSupported = 0x11;
constexpr uint8_t kSubFunctionNotSupported = 0x12;
constexpr uint8_t kConditionsNotCorrect = 0x22;
constexpr uint8_t kRequestOutOfRange = 0x31;
constexpr uint8_t kInvalidKey = 0x35;
// Sent with the request's service once per pending answer while a Pending injection lasts, before
// the real answer.
constexpr uint8_t kResponsePending = 0x78;

// Routine states the unit reports in a basic-setting reading.
constexpr uint8_t kBasicSettingOff = 6;
constexpr uint8_t kBasicSettingOn = 7;
// What an output-test reading carries in its byte 4.
constexpr uint8_t kTestValues = 2;
constexpr uint8_t kTestElement = 3;
constexpr uint8_t kAdaptationValues = 0x82;

std::vector<uint8_t> refusal(uint8_t service, uint8_t code) {
    return {kNegative, service, code};
}

// Pads with spaces up to size and cuts longer text, so "AB" in 4 bytes gives 41 42 20 20.
void appendText(std::vector<uint8_t>& into, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i)
        into.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : ' ');
}

void appendBigEndian(std::vector<uint8_t>& into, uint64_t value, size_t size) {
    for (size_t i = size; i-- > 0;)
        into.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Reads a big-endian word from positions at and at + 1; each caller checks the request length
// first.
uint16_t wordAt(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Date and time of day as units pack them: year (6 bits), month (4), day (5),
// hours (5), minutes (6), seconds (6).
void appendTimestamp(std::vector<uint8_t>& into, const KwpSimTimestamp& t) {
    // The six fields fill the 32 bits of four bytes, and the month is split across the first two.
    // For example, year 10 with month 12 gives a first byte of 2B, and the month's low bits, 00,
    // lead the second byte.
    into.push_back(static_cast<uint8_t>(t.year << 2 | t.month >> 2));
    into.push_back(static_cast<uint8_t>((t.month & 3) << 6 | (t.day & 0x1F) << 1 | t.hour >> 4));
    into.push_back(static_cast<uint8_t>((t.hour & 0x0F) << 4 | t.minute >> 2));
    into.push_back(static_cast<uint8_t>((t.minute & 3) << 6 | (t.second & 0x3F)));
}

}  // namespace

// injectionsUsed_ holds one use count per injection, in the profile's order.
Kwp2000Unit::Kwp2000Unit(Kwp2000UnitConfig config, std::shared_ptr<RequestLog> log)
    : config_(std::move(config)), log_(std::move(log)), injectionsUsed_(config_.inject.size(), 0) {}

// Only routine state is cleared here; whatever requests wrote into config_ stays.
void Kwp2000Unit::connect() {
    basicSettingGroup_.reset();
    basicSettingOn_ = false;
    outputTestsRunning_ = false;
    elementRunning_ = false;
    adaptationRunning_ = false;
}

// The first injection of this kind, in profile order, wins if its request bytes are a prefix of
// the request and it has uses left. Each call counts a use, so serve's BadChecksum query and each
// of answer's queries consume their own injections.
std::optional<unsigned> Kwp2000Unit::misbehaviour(KwpSimInjection::Kind kind, Request request) {
    for (size_t i = 0; i < config_.inject.size(); ++i) {
        const KwpSimInjection& injection = config_.inject[i];
        if (injection.kind != kind) continue;
        if (request.size() < injection.request.size() ||
            !std::equal(injection.request.begin(), injection.request.end(), request.begin()))
            continue;
        if (injection.times && injectionsUsed_[i] >= *injection.times) continue;
        ++injectionsUsed_[i];
        return injection.count;
    }
    return std::nullopt;
}

std::vector<KwpSimAnswer> Kwp2000Unit::answer(Request request) {
    using Kind = KwpSimInjection::Kind;
    // Every request is logged, including an empty one or one that gets no answer.
    log_->add(config_.address, {request.begin(), request.end()});
    if (request.empty() || misbehaviour(Kind::NoAnswer, request)) return {};
    std::vector<KwpSimAnswer> answers;
    ProtocolDuration delay = kAnswerDelay;
    // A Pending count of 2 gives two answers of 7F, service, 78. The first comes after
    // kAnswerDelay; the second and the real answer each follow kPendingInterval later.
    for (unsigned i = misbehaviour(Kind::Pending, request).value_or(0); i > 0; --i) {
        answers.push_back({delay, refusal(request[0], kResponsePending)});
        delay = kPendingInterval;
    }
    // A Refused injection takes the place of reply, so the handler never runs and nothing it would
    // write is changed.
    const Bytes data = misbehaviour(Kind::Refused, request)
                           ? refusal(request[0], kConditionsNotCorrect)
                           : reply(request);
    // max keeps a count of 0 from dividing by zero.
    const unsigned parts = std::max(1u, misbehaviour(Kind::SplitAnswer, request).value_or(1));
    if (parts == 1 || data.size() <= 2) {
        answers.push_back({delay, data});
        return answers;
    }
    // Each part repeats the answer's first two bytes, then carries its share.
    const size_t share = (data.size() - 2 + parts - 1) / parts;
    // share is rounded up, so the last part may be shorter and there may be fewer parts than
    // asked. Twelve bytes in 3 parts give shares of 4, covering bytes 2–5, 6–9 and 10–11; 4 bytes
    // in 3 parts give only 2 parts. Only the first part waits for the delay, and every part but
    // the last is flagged as followed by more.
    for (size_t at = 2; at < data.size(); at += share) {
        Bytes part(data.begin(), data.begin() + 2);
        part.insert(part.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                    data.begin() + static_cast<std::ptrdiff_t>(std::min(at + share, data.size())));
        answers.push_back({delay, std::move(part), at + share < data.size()});
        delay = ProtocolDuration{};
    }
    return answers;
}

Kwp2000Unit::Bytes Kwp2000Unit::reply(Request request) {
    // The request is not empty here, because answer has already turned empty requests away.
    const uint8_t service = request[0];
    switch (service) {
        case 0x10:  // start diagnostic session: only the one the tester uses
            if (startsWith(request, {0x10, 0x89})) return {0x50, 0x89};
            return refusal(service, kSubFunctionNotSupported);
        case 0x3E:  // tester present
            return {0x7E};
        case 0x82:  // stop communication
            connect();
            return {0xC2};
        case 0x1A:
            // A 1A request without an option falls through to service not supported.
            if (request.size() < 2) break;
            if (request[1] == 0x9B) return identification();
            if (request[1] == 0x9A) return longCoding();
            // Every option other than 9B and 9A is looked up among the profile's extended
            // identification answers.
            return extendedIdentification(request[1]);
        case 0x18:
            return faultCodes();
        case 0x12:
            return faultDetail(request);
        case 0x14:  // clear fault codes
            // Only faults marked present survive. The removal happens in config_, so it lasts
            // beyond this connection.
            std::erase_if(config_.faults, [](const KwpSimFault& f) { return !f.present; });
            return {0x54, 0xFF, 0x00};
        case 0x21:
            return measuringBlock(request);
        case 0x3B:
            return securityAccess(request);
        case 0x31:
            return startRoutine(request);
        case 0x32:
            return stopRoutine(request);
        default:
            break;
    }
    return refusal(service, kServiceNotSupported);
}

// One clock reading serves every value in the answer. Raw values go out unchanged after their
// type, and b is capped at FF to fit one byte.
void Kwp2000Unit::appendValues(Bytes& into, const std::vector<KwpSimValue>& values) const {
    const ProtocolDuration now = clock::now();
    for (const KwpSimValue& value : values) {
        into.push_back(value.type);
        if (!value.raw.empty()) {
            into.insert(into.end(), value.raw.begin(), value.raw.end());
            continue;
        }
        into.push_back(value.a);
        into.push_back(static_cast<uint8_t>(std::min<uint16_t>(value.b.at(now), 0xFF)));
    }
}

// The answer is 48 bytes: 5A 9B, then part number (12), version (4), coding kind, coding (3),
// workshop block (6) and component (20).
Kwp2000Unit::Bytes Kwp2000Unit::identification() const {
    Bytes data{0x5A, 0x9B};
    appendText(data, config_.partNumber, 12);
    const size_t versionAt = data.size();
    appendText(data, config_.version, 4);
    // CAN units send the first version character with bit 7 set.
    if (config_.onCan) data[versionAt] |= 0x80;
    data.push_back(config_.codingKind);
    appendBigEndian(data, config_.coding & 0x7FFFFF, 3);
    // The device number sits from bit 27, the importer from bit 17 and the workshop code in the
    // low 17 bits; securityAccess unpacks the tester's block the same way.
    const uint64_t block = uint64_t{config_.deviceNumber & 0x1FFFFFu} << 27 |
                           uint64_t{config_.importer & 0x3FFu} << 17 |
                           (config_.workshopCode & 0x1FFFFu);
    appendBigEndian(data, block, 6);
    appendText(data, config_.component, 20);
    return data;
}

// A 3-byte long coding gives 5A 9A, eleven 00 bytes, 04 and then the coding. A unit without long
// coding refuses the request.
Kwp2000Unit::Bytes Kwp2000Unit::longCoding() const {
    if (config_.longCoding.empty()) return refusal(0x1A, kSubFunctionNotSupported);
    Bytes data{0x5A, 0x9A};
    data.resize(13, 0x00);
    data.push_back(static_cast<uint8_t>(config_.longCoding.size() + 1));
    data.insert(data.end(), config_.longCoding.begin(), config_.longCoding.end());
    return data;
}

Kwp2000Unit::Bytes Kwp2000Unit::extendedIdentification(uint8_t option) const {
    const auto found = config_.extendedIdentification.find(option);
    if (found == config_.extendedIdentification.end())
        return refusal(0x1A, kSubFunctionNotSupported);
    Bytes data{0x5A, option};
    data.insert(data.end(), found->second.begin(), found->second.end());
    return data;
}

// Two bytes per function: 01, then the function's number.
Kwp2000Unit::Bytes Kwp2000Unit::functionList() const {
    Bytes data{0x71, 0xB8};
    for (uint8_t function : config_.functions) {
        data.push_back(0x01);
        data.push_back(function);
    }
    return data;
}

// The count byte is the number of faults cast to a byte. Each fault then follows as code high,
// code low and status.
Kwp2000Unit::Bytes Kwp2000Unit::faultCodes() const {
    Bytes data{0x58, static_cast<uint8_t>(config_.faults.size())};
    for (const KwpSimFault& fault : config_.faults) {
        appendBigEndian(data, fault.code, 2);
        data.push_back(fault.status);
    }
    return data;
}

Kwp2000Unit::Bytes Kwp2000Unit::faultDetail(Request request) const {
    if (request.size() < 5) return refusal(0x12, kSubFunctionNotSupported);
    // The fault code sits in bytes 3 and 4 of the request; an unknown code is answered as out of
    // range.
    const uint16_t code = wordAt(request, 3);
    const auto fault = std::find_if(config_.faults.begin(), config_.faults.end(),
                                    [code](const KwpSimFault& f) { return f.code == code; });
    if (fault == config_.faults.end()) return refusal(0x12, kRequestOutOfRange);
    Bytes data{0x52, 0x04};
    // The environment comes in this order: 6C 00, status, priority, frequency, unlearning counter,
    // and the mileage in 3 bytes (FFFFFF when none). Six time bytes follow: 00 00 and the packed
    // timestamp, or else 01 FF and the operating time, or else six FF.
    if (fault->environment) {
        data.insert(data.end(), {0x6C, 0x00, fault->status, fault->priority, fault->frequency,
                                 fault->unlearningCounter});
        appendBigEndian(data, fault->mileage.value_or(0xFFFFFF), 3);
        if (fault->storedAt) {
            data.insert(data.end(), {0x00, 0x00});
            appendTimestamp(data, *fault->storedAt);
        } else if (fault->operatingTime) {
            data.insert(data.end(), {0x01, 0xFF});
            appendBigEndian(data, *fault->operatingTime & 0x7FFFFFFF, 4);
        } else {
            data.insert(data.end(), 6, 0xFF);
        }
    }
    appendValues(data, fault->values);
    return data;
}

Kwp2000Unit::Bytes Kwp2000Unit::measuringBlock(Request request) const {
    // The group number is byte 1; a group missing from the profile is answered as out of range.
    if (request.size() < 2) return refusal(0x21, kSubFunctionNotSupported);
    const auto group = std::find_if(config_.groups.begin(), config_.groups.end(),
                                    [&](const KwpSimGroup& g) { return g.number == request[1]; });
    if (group == config_.groups.end()) return refusal(0x21, kRequestOutOfRange);
    Bytes data{0x61, request[1]};
    appendValues(data, group->values);
    return data;
}

Kwp2000Unit::Bytes Kwp2000Unit::securityAccess(Request request) {
    // 3B 9A, six bytes, identification bytes B (4), then the record.
    constexpr size_t kRecord = 12;
    // The request must reach both bytes of the record and name option 9A.
    if (request.size() < kRecord + 2 || request[1] != 0x9A)
        return refusal(0x3B, kSubFunctionNotSupported);
    const Bytes accepted{0x7B, 0x9A};
    // The login is checked first. Record 03 80, with the key word in bytes 14 and 15, goes to the
    // login and changes nothing else.
    if (request[kRecord] == 0x03 && request[kRecord + 1] == 0x80 && request.size() >= 16) {
        const bool valid = config_.login.accepts(wordAt(request, 14));
        return valid ? accepted : refusal(0x3B, kInvalidKey);
    }
    // Bytes 2 to 7 hold the tester's 48-bit workshop block, which is assembled big-endian into
    // bits.
    const auto block = request.subspan(2, 6);
    uint64_t bits = 0;
    for (uint8_t byte : block)
        bits = bits << 8 | byte;
    const bool longCoded = !config_.longCoding.empty();
    // A short coding is written only from a 16-byte request with record 03, when the unit has no
    // long coding and a nonzero coding kind; it is taken from bytes 13 to 15. A long coding is
    // written only from record 10 with a length byte of coding size + 1, in a request of exactly
    // kRecord + 3 + size bytes. Either way the coding keeps its size.
    if (request[kRecord] == 0x03 && request.size() == 16 && !longCoded && config_.codingKind != 0) {
        config_.coding = static_cast<uint32_t>(request[13] << 16 | wordAt(request, 14));
    } else if (request[kRecord] == 0x10 && longCoded &&
               request.size() == kRecord + 3 + config_.longCoding.size() &&
               request[kRecord + 1] == config_.longCoding.size() + 1) {
        const auto coding = request.subspan(kRecord + 2, config_.longCoding.size());
        config_.longCoding.assign(coding.begin(), coding.end());
    } else {
        return refusal(0x3B, kRequestOutOfRange);
    }
    // The workshop block is stored only after a coding was written.
    config_.deviceNumber = static_cast<uint32_t>(bits >> 27 & 0x1FFFFF);
    config_.importer = static_cast<uint16_t>(bits >> 17 & 0x3FF);
    config_.workshopCode = static_cast<uint32_t>(bits & 0x1FFFF);
    return accepted;
}

Kwp2000Unit::Bytes Kwp2000Unit::startRoutine(Request request) {
    if (request.size() < 4) return refusal(0x31, kSubFunctionNotSupported);
    // The function list is checked first, so a basic-setting start for group 0 receives the
    // function list instead.
    if (startsWith(request, {0x31, 0xB8, 0x00, 0x00})) return functionList();
    // Byte 2 chooses basic settings (00) or another routine (01). Byte 3 then chooses output tests
    // in sequence (02), selective output tests (07) or adaptation (03).
    if (request[2] == 0x00) return basicSetting(request);
    if (request[2] == 0x01 && (request[3] == 0x02 || request[3] == 0x07))
        return outputTest(request);
    if (request[2] == 0x01 && request[3] == 0x03) return adaptation(request);
    return refusal(0x31, kRequestOutOfRange);
}

Kwp2000Unit::Bytes Kwp2000Unit::basicSetting(Request request) {
    const uint8_t routine = request[1];
    const uint8_t group = request[3];
    const auto found = std::find_if(config_.basicSettings.begin(), config_.basicSettings.end(),
                                    [group](const KwpSimGroup& g) { return g.number == group; });
    if (found == config_.basicSettings.end()) return refusal(0x31, kRequestOutOfRange);
    // A start selects the group and switches it off. Any later request for this routine must name
    // that group, or it is refused with conditions not correct, even when the routine byte is
    // unknown.
    if (routine == 0xB8) {
        basicSettingGroup_ = group;
        basicSettingOn_ = false;
        return {0x71, 0xB8};
    }
    if (basicSettingGroup_ != group) return refusal(0x31, kConditionsNotCorrect);
    if (routine == 0xB9) {
        basicSettingOn_ = true;
        return {0x71, 0xB9};
    }
    if (routine != 0xBA) return refusal(0x31, kSubFunctionNotSupported);
    // The state byte is 7 after a B9 and 6 before it.
    Bytes data{0x71, 0xBA, 0x00, group, basicSettingOn_ ? kBasicSettingOn : kBasicSettingOff};
    appendValues(data, found->values);
    return data;
}

Kwp2000Unit::Bytes Kwp2000Unit::outputTest(Request request) {
    const uint8_t routine = request[1];
    const bool selective = request[3] == 0x07;
    const auto& tests = config_.outputTests;
    if (tests.empty()) return refusal(0x31, kConditionsNotCorrect);
    if (routine == 0xB8) {
        outputTestsRunning_ = true;
        elementRunning_ = false;
        outputTestPosition_ = 0;
        // A sequential start begins at the first element. A selective start begins at the named
        // element; if that element is missing the request is refused, but the test state has
        // already been set.
        if (!selective) return {0x71, 0xB8};
        if (request.size() < 6) return refusal(0x31, kSubFunctionNotSupported);
        const uint16_t element = wordAt(request, 4);
        const auto found = std::find_if(tests.begin(), tests.end(),
                                        [element](const auto& t) { return t.element == element; });
        if (found == tests.end()) return refusal(0x31, kRequestOutOfRange);
        outputTestPosition_ = static_cast<size_t>(found - tests.begin());
        return {0x71, 0xB8};
    }
    if (!outputTestsRunning_) return refusal(0x31, kConditionsNotCorrect);
    if (routine == 0xB9) {
        // A step runs the reported element; in the sequence, the step after
        // that goes on to the next element, which waits for its own step.
        if (selective || !elementRunning_) {
            // With two elements in sequence: BA reports element 0, B9 runs it and BA reports its
            // values, then B9 moves on and BA reports element 1. After the last element's second
            // B9, BA returns only 71 BA 01 02. In selective mode each B9 only runs the element,
            // and the position stays.
            elementRunning_ = true;
        } else {
            ++outputTestPosition_;
            elementRunning_ = false;
        }
        return {0x71, 0xB9};
    }
    if (routine != 0xBA) return refusal(0x31, kSubFunctionNotSupported);
    // Byte 3 echoes the mode, 02 or 07.
    Bytes data{0x71, 0xBA, 0x01, request[3]};
    // After the last element a sequential reading ends short: no more tests.
    if (outputTestPosition_ >= tests.size()) return data;
    const KwpSimOutputTest& test = tests[outputTestPosition_];
    if (elementRunning_) {
        data.push_back(kTestValues);
        appendValues(data, test.values);
    } else {
        // An element report is 03 00, followed by the element number in 2 bytes.
        data.insert(data.end(), {kTestElement, 0x00});
        appendBigEndian(data, test.element, 2);
    }
    return data;
}

Kwp2000Unit::Bytes Kwp2000Unit::adaptation(Request request) {
    const uint8_t routine = request[1];
    auto& channels = config_.adaptation;
    if (channels.empty()) return refusal(0x31, kConditionsNotCorrect);
    if (routine == 0xB8) {
        adaptationRunning_ = true;
        // Each start goes back to the first channel.
        adaptationChannel_ = 0;
        return {0x71, 0xB8};
    }
    if (!adaptationRunning_) return refusal(0x31, kConditionsNotCorrect);
    // The reference is taken before a selection below changes the index; the selecting branch
    // returns without using it.
    KwpSimAdaptationChannel& current = channels[adaptationChannel_];
    if (routine == 0xB9 && request.size() == 5) {
        const auto found = std::find_if(channels.begin(), channels.end(),
                                        [&](const auto& c) { return c.channel == request[4]; });
        if (found == channels.end()) return refusal(0x31, kRequestOutOfRange);
        adaptationChannel_ = static_cast<size_t>(found - channels.begin());
        return {0x71, 0xB9};
    }
    // A 5-byte B9 selects a channel. With a value word in bytes 4 and 5, B9 tests the value and BB
    // saves it; both need the value within the channel's min and max. A BB shorter than 6 bytes is
    // refused as an unsupported sub-function.
    if ((routine == 0xB9 || routine == 0xBB) && request.size() >= 6) {
        const uint16_t value = wordAt(request, 4);
        if (value < current.min || value > current.max) return refusal(0x31, kRequestOutOfRange);
        // The saved value lives in config_ and stays for later connections.
        if (routine == 0xBB) current.value = value;
        return {0x71, routine};
    }
    if (routine != 0xBA) return refusal(0x31, kSubFunctionNotSupported);
    // The header is 71 BA 01 03 82, then the channel and its value in 2 bytes, then the values; a
    // channel without values gets a lone FF.
    Bytes data{0x71, 0xBA, 0x01, 0x03, kAdaptationValues, current.channel};
    appendBigEndian(data, current.value, 2);
    if (current.values.empty()) {
        data.push_back(0xFF);
    } else if (current.listForm) {
        // Each value led by a length byte that counts itself and the type.
        for (const KwpSimValue& value : current.values) {
            Bytes one;
            appendValues(one, {value});
            // A value with type, a and b takes 3 bytes, so its length byte is 4.
            data.push_back(static_cast<uint8_t>(one.size() + 1));
            data.insert(data.end(), one.begin(), one.end());
        }
    } else {
        // One length byte for the block; never 4, which would read as a list.
        Bytes block;
        appendValues(block, current.values);
        // A single 3-byte value would give 4 and is raised to 5; two such values give 7.
        data.push_back(static_cast<uint8_t>(std::max<size_t>(block.size() + 1, 5)));
        data.insert(data.end(), block.begin(), block.end());
    }
    return data;
}

Kwp2000Unit::Bytes Kwp2000Unit::stopRoutine(Request request) {
    // Only 32 B8 is accepted. Byte 2 of 00 ends basic settings; otherwise byte 3 of 03 ends
    // adaptation, and anything else ends output tests. The output-test position and the adaptation
    // channel stay as they are until the next start sets them.
    if (request.size() < 4 || request[1] != 0xB8) return refusal(0x32, kSubFunctionNotSupported);
    if (request[2] == 0x00) {
        basicSettingGroup_.reset();
        basicSettingOn_ = false;
    } else if (request[3] == 0x03) {
        adaptationRunning_ = false;
    } else {
        outputTestsRunning_ = false;
        elementRunning_ = false;
    }
    return {0x72, 0xB8};
}

}  // namespace hd::sim
