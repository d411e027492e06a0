/*
 * Answers a KW1281 tester's blocks as a simulated unit. serve wakes the link, sends the
 * identification and then loops: each block of the current Answer goes out one at a time, an
 * Acknowledge from the tester pulls the next queued block, and any other request is logged and
 * replaced by answer()'s result. The pending extended identification and the last value request
 * are taken and cleared at the start of every answer(), so they only affect the next request.
 * Clearing faults, writing the coding and saving adaptation change config_ in place.
 */
#include "sim/kw1281_unit.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "link/kw1281/kw1281_transport.h"

namespace hd::sim {
namespace {

using namespace kw1281_title;

constexpr size_t kPartNumberLength = 12;
constexpr size_t kTextBlockLength = 12;
constexpr size_t kFaultsPerBlock = 4;
constexpr uint8_t kExtendedIdentificationFlag = 0x80;
constexpr size_t kShortBlockValues = 4;

uint8_t high(uint16_t value) {
    return static_cast<uint8_t>(value >> 8);
}

uint8_t low(uint16_t value) {
    return static_cast<uint8_t>(value);
}

std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

UnitBlock refusal() {
    return {Refused, {}};
}

UnitBlock acknowledgement() {
    return {Acknowledge, {}};
}

// Type, a and the current b of each value.
std::vector<uint8_t> valueTriples(const std::vector<SimMeasuredValue>& values) {
    // All values of one block are sampled at the same instant, and only the low byte of b is sent.
    const ProtocolDuration now = clock::now();
    std::vector<uint8_t> data;
    for (const SimMeasuredValue& value : values)
        data.insert(data.end(), {value.type, value.a, low(value.b.at(now))});
    return data;
}

// The header of a group: each value's type and constant a, without a table.
std::vector<uint8_t> headerEntries(const std::vector<SimMeasuredValue>& values) {
    std::vector<uint8_t> data;
    for (const SimMeasuredValue& value : values)
        data.insert(data.end(), {value.type, value.a, 0x00});
    return data;
}

// A short values block always carries four bytes, one per value of the header.
std::vector<uint8_t> shortValues(const std::vector<SimMeasuredValue>& values) {
    const ProtocolDuration now = clock::now();
    // Zero-filled to four bytes, so a group with fewer values is padded and one with more sends
    // only its first four.
    std::vector<uint8_t> data(kShortBlockValues, 0);
    for (size_t i = 0; i < std::min(values.size(), kShortBlockValues); ++i)
        data[i] = low(values[i].b.at(now));
    return data;
}

}  // namespace

void Kw1281Unit::serve(KLineEndpoint& line) {
    Kw1281UnitLink link(line, config_);
    if (!link.wakeUp()) return;
    extendedPending_ = false;
    nextOutputTest_ = 0;
    lastValueRequest_.reset();
    // Right after its address a unit introduces itself.
    Answer current = identification();
    for (;;) {
        link.sendBlock(current.blocks.front());
        current.blocks.pop_front();
        // An answer marked endsLink stops after its last block without waiting for the tester.
        if (current.endsLink && current.blocks.empty()) return;
        const auto request = link.receiveBlock();
        if (!request) return;
        // An Acknowledge while blocks are still queued asks for the next of them; it is neither
        // logged nor passed to answer().
        if (request->title == Acknowledge && !current.blocks.empty()) continue;
        current = answer(*request);
        if (current.blocks.empty()) return;
    }
}

Kw1281Unit::Answer Kw1281Unit::answer(const UnitBlock& request) {
    std::vector<uint8_t> received{request.title};
    received.insert(received.end(), request.data.begin(), request.data.end());
    log_->add(config_.address, std::move(received));
    // Taking both up front means a state set by one answer holds only for the very next request;
    // e.g. an Identification right after the normal identification gets the extended texts, but
    // any request in between, even an Acknowledge, drops them.
    const bool extendedPending = std::exchange(extendedPending_, false);
    const auto previousValueRequest = std::exchange(lastValueRequest_, std::nullopt);
    // Keep-alives between the steps of the output tests do not end them.
    if (request.title != OutputTest && request.title != Acknowledge) nextOutputTest_ = 0;
    switch (request.title) {
        case Identification:
            return extendedPending ? extendedIdentification() : identification();
        case Acknowledge:
            return {{acknowledgement()}};
        case ReadFaultCodes:
            return faultCodes();
        case ClearFaultCodes:
            // Only faults not marked present are erased; present ones survive a clear.
            std::erase_if(config_.faultCodes, [](const StoredFault& f) { return !f.present; });
            return {{acknowledgement()}};
        case MeasuringBlock:
        case BasicSetting:
        case MeasuringGroup0:
        case BasicSettingGroup0:
            return values(request, previousValueRequest);
        case Login: {
            const auto& d = request.data;
            const bool accepted =
                d.size() >= 2 && config_.login.accepts(static_cast<uint16_t>(d[0] << 8 | d[1]));
            return {{accepted ? acknowledgement() : refusal()}};
        }
        case WriteCoding:
            return writeCoding(request);
        case OutputTest:
            return outputTest();
        case ReadAdaptation:
        case TestAdaptation:
        case SaveAdaptation:
            return adaptation(request);
        case SingleReading:
            return singleReading(request);
        case EndCommunication:
            return {};
        default:
            return {{refusal()}};
    }
}

Kw1281Unit::Answer Kw1281Unit::identification() {
    // The extended identification is offered only when its first text is non-empty, and the offer
    // is the top bit of the part number's first byte.
    const bool extended = !config_.extendedIdentification[0].empty();
    extendedPending_ = extended;
    // Part number in 12 characters; the component text fills the last 24
    // characters of three text blocks, and what does not fit there goes into
    // the first block after the part number.
    std::string part = config_.partNumber;
    part.resize(kPartNumberLength, ' ');
    std::string component = config_.component;
    // E.g. a 30-character component puts its first 6 characters after the part number and the last
    // 24 into the next two blocks; a shorter one is padded to 24, so the first block holds the
    // part number alone.
    if (component.size() < 2 * kTextBlockLength) component.resize(2 * kTextBlockLength, ' ');
    const size_t inFirst = component.size() - 2 * kTextBlockLength;
    std::vector<uint8_t> first = bytesOf(part + component.substr(0, inFirst));
    if (extended) first[0] |= kExtendedIdentificationFlag;

    // Without a coding the block is just 00; with one it adds the doubled coding in one or two
    // bytes as codingBytes says, then the workshop code high byte first, e.g. coding 0x1234 in two
    // bytes with workshop 0x0102 gives 00 24 68 01 02.
    std::vector<uint8_t> coding{0x00};
    if (config_.coding) {
        const auto doubled = static_cast<uint16_t>(*config_.coding << 1);
        if (config_.codingBytes == 2) coding.push_back(high(doubled));
        coding.insert(coding.end(),
                      {low(doubled), high(config_.workshopCode), low(config_.workshopCode)});
    }
    return {{{Text, first},
             {Text, bytesOf(component.substr(inFirst, kTextBlockLength))},
             {Text, bytesOf(component.substr(inFirst + kTextBlockLength))},
             {Text, coding},
             acknowledgement()}};
}

Kw1281Unit::Answer Kw1281Unit::extendedIdentification() const {
    Answer answer;
    for (const std::string& text : config_.extendedIdentification) {
        // Each text is split into two blocks, the first taking the extra character of an odd
        // length: 7 characters go as 4 and 3.
        const size_t half = (text.size() + 1) / 2;
        answer.blocks.push_back({Text, bytesOf(text.substr(0, half))});
        answer.blocks.push_back({Text, bytesOf(text.substr(half))});
    }
    answer.blocks.push_back(acknowledgement());
    return answer;
}

Kw1281Unit::Answer Kw1281Unit::faultCodes() const {
    Answer answer;
    const auto& faults = config_.faultCodes;
    // Four faults per block, three bytes each (code high, code low, status); e.g. six faults make
    // a block of four and a block of two.
    for (size_t first = 0; first < faults.size(); first += kFaultsPerBlock) {
        UnitBlock block{FaultCodes, {}};
        for (size_t i = first; i < std::min(faults.size(), first + kFaultsPerBlock); ++i)
            block.data.insert(block.data.end(),
                              {high(faults[i].code), low(faults[i].code), faults[i].status});
        answer.blocks.push_back(block);
    }
    // No stored fault: the unit says so with the code FFFF.
    if (faults.empty()) answer.blocks.push_back({FaultCodes, {0xFF, 0xFF, 0x88}});
    answer.blocks.push_back(acknowledgement());
    return answer;
}

Kw1281Unit::Answer Kw1281Unit::values(const UnitBlock& request,
                                      std::optional<ValueRequest> previous) {
    // Group-0 requests ignore the request data and send the stored group0 bytes, or a refusal when
    // none are configured.
    const bool groupZero = request.title == MeasuringGroup0 || request.title == BasicSettingGroup0;
    if (groupZero) {
        if (config_.group0.empty()) return {{refusal()}};
        return {{{ShortValues, config_.group0}}};
    }
    if (request.data.empty()) return {{refusal()}};
    const uint8_t number = request.data[0];
    const auto group = std::find_if(config_.groups.begin(), config_.groups.end(),
                                    [&](const Kw1281Group& g) { return g.number == number; });
    if (group == config_.groups.end()) return {{refusal()}};
    // Without headerBlocks each answer carries full triples and lastValueRequest_ stays cleared.
    if (!config_.headerBlocks) return {{{MeasuredValues, valueTriples(group->values)}}};
    // The first request of a run gets the header, the ones that repeat it
    // only the changing bytes.
    lastValueRequest_ = ValueRequest{request.title, number};
    // A run is the same title and group as the request just before; e.g. MeasuringBlock 1 twice
    // gets a header, then short values, and a group 2 request in between starts a new run.
    if (previous != lastValueRequest_) return {{{ValueHeader, headerEntries(group->values)}}};
    return {{{ShortValues, shortValues(group->values)}}};
}

Kw1281Unit::Answer Kw1281Unit::writeCoding(const UnitBlock& request) {
    // The unit reads the block in its own layout: the coding (doubled) in as
    // many bytes as it reported, then the workshop code; bytes that did not
    // come count as 0. It answers a coding it accepts with its identification,
    // which shows the new coding, and any other with a refusal.
    const auto& d = request.data;
    const size_t width = config_.codingBytes;
    // A unit with no coding refuses, and so does a block shorter than the coding width.
    if (!config_.coding || d.size() < width) return {{refusal()}};
    const auto at = [&](size_t i) { return i < d.size() ? d[i] : uint8_t{0}; };
    // E.g. width 2 with data 24 68 01 02 gives doubled 0x2468, coding 0x1234 and workshop 0x0102;
    // width 1 with data 0A gives coding 5 and workshop 0.
    const unsigned doubled = width == 2 ? (at(0) << 8 | at(1)) : at(0);
    const auto coding = static_cast<uint16_t>(doubled >> 1);
    const auto& accepted = config_.acceptedCodings;
    // An empty acceptedCodings list accepts any coding.
    if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), coding) == accepted.end())
        return {{refusal()}};
    config_.coding = coding;
    config_.workshopCode = static_cast<uint16_t>(at(width) << 8 | at(width + 1));
    return identification();
}

Kw1281Unit::Answer Kw1281Unit::outputTest() {
    if (nextOutputTest_ < config_.outputTests.size()) {
        const uint16_t element = config_.outputTests[nextOutputTest_++];
        return {{{OutputTestElement, {high(element), low(element)}}}};
    }
    // Past the last element the configured end decides; only EndCommunication marks the answer
    // endsLink, so serve stops after sending it.
    switch (config_.outputTestsEnd) {
        case OutputTestsEnd::Acknowledge:
            return {{acknowledgement()}};
        case OutputTestsEnd::Refusal:
            return {{refusal()}};
        case OutputTestsEnd::EndCommunication:
            break;
    }
    return {{{EndCommunication, {}}}, true};
}

Kw1281Unit::Answer Kw1281Unit::adaptation(const UnitBlock& request) {
    const auto& d = request.data;
    if (d.empty()) return {{refusal()}};
    const auto channel =
        std::find_if(config_.adaptation.begin(), config_.adaptation.end(),
                     [&](const Kw1281AdaptationChannel& c) { return c.channel == d[0]; });
    if (channel == config_.adaptation.end()) return {{refusal()}};
    uint16_t shown = channel->value;
    // ReadAdaptation shows the stored value; Test and Save take the new value high byte first from
    // data bytes 1 and 2 and refuse it outside min to max, and only Save stores it.
    if (request.title != ReadAdaptation) {
        if (d.size() < 3) return {{refusal()}};
        shown = static_cast<uint16_t>(d[1] << 8 | d[2]);
        if (shown < channel->min || shown > channel->max) return {{refusal()}};
        if (request.title == SaveAdaptation) channel->value = shown;
    }
    std::vector<uint8_t> data{channel->channel, high(shown), low(shown)};
    // With values configured, a MeasuredValues title byte and the current triples follow the
    // channel and value.
    if (!channel->values.empty()) {
        data.push_back(MeasuredValues);
        const auto triples = valueTriples(channel->values);
        data.insert(data.end(), triples.begin(), triples.end());
    }
    return {{{AdaptationValue, data}}};
}

Kw1281Unit::Answer Kw1281Unit::singleReading(const UnitBlock& request) const {
    const auto& d = request.data;
    const auto reading =
        std::find_if(config_.singleReadings.begin(), config_.singleReadings.end(),
                     [&](const Kw1281SingleReading& r) { return !d.empty() && r.channel == d[0]; });
    if (reading == config_.singleReadings.end()) return {{refusal()}};
    const uint16_t value = reading->value.at(clock::now());
    return {{{SingleReadingValue, {high(value), low(value)}}}};
}

uint16_t MovingValue::at(ProtocolDuration time) const {
    // A period of 0 or less, or max not above min, gives the fixed min.
    if (periodSeconds <= 0 || max <= min) return min;
    // Up from min to max over the first half of the period, back down over the second.
    const double phase =
        std::fmod(std::chrono::duration<double>(time).count(), periodSeconds) / periodSeconds;
    // E.g. min 0, max 100, period 4 s: at 1 s the phase is 0.25 and the rise 0.5, giving 50; at 2
    // s it peaks at 100; at 3 s it is back at 50.
    const double rise = phase < 0.5 ? 2 * phase : 2 * (1 - phase);
    return static_cast<uint16_t>(min + std::lround(rise * (max - min)));
}

}  // namespace hd::sim
