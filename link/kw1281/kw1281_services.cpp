/*
 * Carries out diagnostic services over the block protocol: each public service sends a request
 * block, reads the answer into session.kw1281Block and decodes it into the DiagSession's fields.
 * session.kw1281Block holds the last block received, and each request here is numbered from its
 * counter, so the services must run one after another on the same session. They return 0 on
 * success, NotSent or NoAnswer when the exchange failed, or another kw1281_result code.
 * kw1281ReadCodingIdentification expects the Text block that kw1281WriteCoding leaves in the
 * buffer.
 */
#include "link/kw1281/kw1281_services.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/readiness.h"
#include "data/windows1250.h"
#include "link/value_blocks.h"

namespace hd {
namespace {

using namespace kw1281_title;
using kw1281::kLeadMs;
using kw1281::kValueRequestLeadMs;
using kw1281_result::NoAnswer;
using kw1281_result::NotSent;

constexpr size_t kPartNumberLength = 12;
// Real units answer in at most a handful of blocks (twenty faults one to a
// block at the most); a unit that keeps sending is not answering any more.
constexpr int kMostAnswerBlocks = 32;
constexpr uint8_t kReadinessGroup = 0x64;
constexpr uint8_t kExtendedIdentificationFlag = 0x80;

using Data = std::span<const uint8_t>;

// Joins two bytes, high byte first: word(0x12, 0x34) is 0x1234.
uint16_t word(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(high << 8 | low);
}

uint8_t high(uint16_t value) {
    return static_cast<uint8_t>(value >> 8);
}

uint8_t low(uint16_t value) {
    return static_cast<uint8_t>(value);
}

// Zero-padded to at least five digits: 150 gives "00150".
std::string fiveDigits(unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, "%05u", value);
    return text;
}

// Converts each byte from Windows-1250 to UTF-8 and joins the results.
std::string unitText(Data bytes) {
    std::string text;
    for (uint8_t byte : bytes)
        appendWindows1250AsUtf8(text, byte);
    return text;
}

// Sends `request` with the counter after that of `lastBlock`.
int sendRequest(LinkPort& port, const Kw1281ReceivedBlock& lastBlock, const Kw1281Block& request,
                int64_t leadMs = kLeadMs) {
    // Any non-zero result of sendBlock becomes NotSent.
    return kw1281::sendBlock(port, request, lastBlock.counter(), leadMs) == 0 ? 0 : NotSent;
}

// The request, then one answer block in `lastBlock`: 0, -2 or -3.
int ask(LinkPort& port, Kw1281ReceivedBlock& lastBlock, const Kw1281Block& request,
        int64_t leadMs = kLeadMs) {
    // On success the answer replaces lastBlock, so the next request is numbered from it.
    if (sendRequest(port, lastBlock, request, leadMs) != 0) return NotSent;
    return kw1281::receiveBlock(port, lastBlock) ? 0 : NoAnswer;
}

// Answers that the unit follows with two acknowledge exchanges (clearing,
// adaptation saving): 1 when it refused, else 0.
int askThenTwoAcks(LinkPort& port, Kw1281ReceivedBlock& lastBlock, const Kw1281Block& request) {
    if (const int result = ask(port, lastBlock, request); result != 0) return result;
    const bool refused = lastBlock.title() == Refused;
    // The two acknowledge exchanges run whether or not the unit refused; only after them is the
    // refusal reported.
    if (kw1281::exchangeAcks(port, lastBlock, 2) != 0) return NotSent;
    return refused ? kw1281_result::Refused : 0;
}

// Whether the first block of an answer is still to be received, or already in
// the block buffer (received to see what kind of answer it starts).
enum class FirstBlock { ToReceive, InHand };

// Reads answer blocks into `block` while they carry `title`, hands each one's
// data and its number in the answer (from 1) to `store` and acknowledges it.
// Returns the title of the first other block, or -2/-3 (also for an answer
// without end).
int readBlocksWhile(LinkPort& port, Kw1281ReceivedBlock& block, uint8_t title,
                    const std::function<void(Data, int)>& store,
                    FirstBlock first = FirstBlock::ToReceive) {
    // After kMostAnswerBlocks blocks of the same title the read ends with NoAnswer, without
    // receiving another block.
    for (int number = 1; number <= kMostAnswerBlocks; ++number) {
        const bool inHand = number == 1 && first == FirstBlock::InHand;
        if (!inHand && !kw1281::receiveBlock(port, block)) return NoAnswer;
        // The other block stays in `block`, so the caller can look at its title and data and
        // number its next request from it.
        if (block.title() != title) return block.title();
        store(block.data(), number);
        // Each block is acknowledged before the next one is received, and the acknowledge is
        // numbered from the block just read.
        if (sendRequest(port, block, Kw1281Block::make(Acknowledge)) != 0) return NotSent;
    }
    return NoAnswer;
}

// A first text byte above 0x80 says that an extended identification is
// waiting; the byte itself is a character without bit 7.
std::vector<uint8_t> withoutExtendedFlag(Data data, bool& extended) {
    std::vector<uint8_t> bytes(data.begin(), data.end());
    // Example: a first byte 0xB0 becomes 0x30 and sets `extended`; a first byte of 0x80 or less is
    // left as it is.
    if (!bytes.empty() && bytes[0] > kExtendedIdentificationFlag) {
        bytes[0] &= 0x7F;
        extended = true;
    }
    return bytes;
}

// The fourth identification block: coding kind, then a numeric coding (doubled
// by the unit, one or two bytes) and the workshop code, or a text.
void storeCodingBlock(ControlUnitIdentification& id, Data data) {
    if (data.empty()) return;
    id.codingKind = data[0];
    // A non-zero kind means a text coding: the whole block, kind byte included, goes to
    // workshopCode as text.
    if (id.codingKind != 0) {
        id.workshopCode = unitText(data);
        id.coding.clear();
        return;
    }
    // A block shorter than its layout (a lone 00: no coding) leaves both empty.
    if (data.size() < 4) return;
    // Example: 00 01 2C 12 34 is the two-byte form, where 0x012C is 300, so the coding is 150
    // ("00150") and the workshop code is 0x1234 ("04660"). 00 2C 12 34 is the one-byte form, where
    // 0x2C is 44, so the coding is 22 ("00022") with the same workshop code.
    const bool twoBytes = data.size() >= 5;
    const uint16_t doubled = twoBytes ? word(data[1], data[2]) : data[1];
    const size_t workshop = twoBytes ? 3 : 2;
    id.codingBytes = twoBytes ? 2 : 1;
    id.codingValue = doubled / 2u;
    id.workshopCodeValue = word(data[workshop], data[workshop + 1]);
    id.coding = fiveDigits(id.codingValue);
    id.workshopCode = fiveDigits(id.workshopCodeValue);
}

void clearKw1281Identification(ControlUnitIdentification& id) {
    id.partNumber.clear();
    id.componentText.clear();
    id.coding.clear();
    id.workshopCode.clear();
    id.codingKind = 0;
    id.codingBytes = 0;
    id.codingValue = 0;
    id.workshopCodeValue = 0;
}

// Block 1 clears the earlier identification and splits part number from component text, blocks 2
// and 3 extend the text, block 4 holds the coding, and later blocks are ignored. The read ends at
// the first block that is not Text.
int readIdentificationAnswer(LinkPort& port, DiagSession& session,
                             FirstBlock first = FirstBlock::ToReceive) {
    ControlUnitIdentification& id = session.identification;
    bool extended = false;
    const auto store = [&](Data data, int number) {
        switch (number) {
            case 1: {
                clearKw1281Identification(id);
                const std::vector<uint8_t> bytes = withoutExtendedFlag(data, extended);
                // The part number is the first 12 bytes, the component text the rest.
                const size_t split = std::min(bytes.size(), kPartNumberLength);
                id.partNumber = unitText(Data(bytes).first(split));
                id.componentText = unitText(Data(bytes).subspan(split));
                break;
            }
            case 2:
            case 3:
                id.componentText += unitText(data);
                break;
            case 4:
                storeCodingBlock(id, data);
                break;
            default:
                break;
        }
    };
    const int end = readBlocksWhile(port, session.kw1281Block, Text, store, first);
    if (end < 0) return end;
    // A refusal takes precedence over the flag; MoreIdentification reports the flag seen in block
    // 1.
    if (end == Refused) return kw1281_result::Refused;
    return extended ? kw1281_result::MoreIdentification : 0;
}

int readValueAnswer(LinkPort& port, DiagSession& session, uint8_t title, uint8_t group0Title) {
    // The group is byte 1 of session.blockRequest; group 0 is asked for with its own title and no
    // data byte.
    const uint8_t group = session.blockRequest[1];
    const Kw1281Block request =
        group != 0 ? Kw1281Block::make(title, {group}) : Kw1281Block::make(group0Title);
    if (const int result = ask(port, session.kw1281Block, request, kValueRequestLeadMs);
        result != 0)
        return result;
    const Kw1281ReceivedBlock& answer = session.kw1281Block;
    auto& values = session.blockValues;
    switch (answer.title()) {
        case MeasuredValues:
            session.blockValueCount =
                static_cast<uint8_t>(decodeValues(answer.data(), kKw1281ValueLayout, values));
            return 0;
        case ValueHeader:
            session.blockValueCount = static_cast<uint8_t>(decodeHeader(answer.data(), values));
            return kw1281_result::HeaderReceived;
        // Short values are decoded with the value count left by the previous answer, such as a
        // ValueHeader's.
        case ShortValues:
            session.blockValueCount = static_cast<uint8_t>(
                decodeShortValues(answer.data(), values, session.blockValueCount));
            return 0;
        case Refused:
            return kw1281_result::Refused;
        default:
            // The count is reset so that values from an earlier answer are not taken for this one.
            session.blockValueCount = 0;
            return kw1281_result::UnexpectedAnswer;
    }
}

// The answer to reading or testing an adaptation channel: title 0x22 or 0xE6
// with channel, value high, value low; 0xE6 may carry measuring values.
int readAdaptationAnswer(LinkPort& port, DiagSession& session, const Kw1281Block& request) {
    if (const int result = ask(port, session.kw1281Block, request); result != 0) return result;
    const Kw1281ReceivedBlock& answer = session.kw1281Block;
    const Data data = answer.data();
    const bool accepted = answer.title() == TestAdaptation || answer.title() == AdaptationValue;
    if (!accepted || data.size() < 3) return kw1281_result::Refused;
    session.adaptationValue = word(data[1], data[2]);
    const auto layout =
        answer.title() == AdaptationValue ? kw1281AdaptationLayout(data) : std::nullopt;
    session.adaptationValueCount =
        layout ? static_cast<uint8_t>(decodeValues(data, *layout, session.adaptationValues)) : 0;
    return 0;
}

}  // namespace

// Sends no request first: it reads identification blocks the unit sends without being asked,
// whereas kw1281ReadIdentificationAgain requests them.
int kw1281ReadIdentification(LinkPort& port, DiagSession& session) {
    return readIdentificationAnswer(port, session);
}

int kw1281ReadIdentificationAgain(LinkPort& port, DiagSession& session) {
    if (sendRequest(port, session.kw1281Block, Kw1281Block::make(Identification)) != 0)
        return NotSent;
    return readIdentificationAnswer(port, session);
}

int kw1281ReadExtendedIdentification(LinkPort& port, DiagSession& session) {
    if (sendRequest(port, session.kw1281Block, Kw1281Block::make(Identification)) != 0)
        return NotSent;
    auto& lines = session.identification.extraLines;
    bool extended = false;  // the flag is repeated here and means nothing more
    // Blocks 1 and 2 make the first extra line and blocks 3 and 4 the second; later blocks are
    // ignored.
    const int end = readBlocksWhile(port, session.kw1281Block, Text, [&](Data data, int number) {
        switch (number) {
            case 1:
                lines[0] = unitText(withoutExtendedFlag(data, extended));
                break;
            case 2:
                lines[0] += unitText(data);
                break;
            case 3:
                lines[1] = unitText(data);
                break;
            case 4:
                lines[1] += unitText(data);
                break;
            default:
                break;
        }
    });
    if (end < 0) return end;
    return end == Refused ? kw1281_result::Refused : 0;
}

int kw1281KeepAlive(LinkPort& port, DiagSession& session) {
    // A single acknowledge exchange, numbered from the last block received.
    return kw1281::exchangeAck(port, session.kw1281Block);
}

int kw1281ReadFaultCodes(LinkPort& port, DiagSession& session) {
    // Reset before sending, so a failed read leaves no codes from an earlier one.
    session.faultCount = 0;
    if (sendRequest(port, session.kw1281Block, Kw1281Block::make(ReadFaultCodes)) != 0)
        return NotSent;
    const int end = readBlocksWhile(port, session.kw1281Block, FaultCodes, [&](Data data, int) {
        // Each fault takes three bytes: code high, code low, status. Nine bytes give three faults.
        // Codes beyond the capacity of session.faultCodes are dropped, as is a trailing partial
        // triple.
        for (size_t i = 0; i + 3 <= data.size(); i += 3) {
            if (session.faultCount == session.faultCodes.size()) return;
            session.faultCodes[session.faultCount] = word(data[i], data[i + 1]);
            session.faultStatus[session.faultCount] = data[i + 2];
            ++session.faultCount;
        }
    });
    if (end < 0) return end;
    if (end == Refused) return kw1281_result::Refused;
    // A single code FFFF or 0000 is the unit's way of saying it has no faults.
    if (session.faultCount == 1 && (session.faultCodes[0] == 0xFFFF || session.faultCodes[0] == 0))
        session.faultCount = 0;
    return 0;
}

int kw1281ClearFaultCodes(LinkPort& port, DiagSession& session) {
    return askThenTwoAcks(port, session.kw1281Block, Kw1281Block::make(ClearFaultCodes));
}

int kw1281ReadMeasuringBlock(LinkPort& port, DiagSession& session) {
    return readValueAnswer(port, session, MeasuringBlock, MeasuringGroup0);
}

int kw1281ReadBasicSetting(LinkPort& port, DiagSession& session) {
    return readValueAnswer(port, session, BasicSetting, BasicSettingGroup0);
}

int kw1281ReadReadiness(LinkPort& port, DiagSession& session) {
    // Readiness is read as measuring group 0x64; kw1281ReadinessStatus decides whether the answer
    // carries a status.
    const int result =
        ask(port, session.kw1281Block, Kw1281Block::make(MeasuringBlock, {kReadinessGroup}),
            kValueRequestLeadMs);
    if (result != 0) return result;
    const Kw1281ReceivedBlock& answer = session.kw1281Block;
    const auto status = kw1281ReadinessStatus(answer.title(), answer.data());
    if (!status)
        return answer.title() == Refused ? kw1281_result::Refused : kw1281_result::UnexpectedAnswer;
    decodeReadiness(*status, ReadinessLink::KLine, session.readinessResults, session.readinessCode);
    return 0;
}

int kw1281Login(LinkPort& port, DiagSession& session) {
    const uint16_t code = session.inputs.loginCode;
    // The workshop code is the one stored by the last identification read.
    const uint16_t workshop = session.identification.workshopCodeValue;
    const int result =
        ask(port, session.kw1281Block,
            Kw1281Block::make(Login, {high(code), low(code), 0x00, high(workshop), low(workshop)}));
    if (result != 0) return result;
    return session.kw1281Block.title() == Refused ? kw1281_result::Refused : 0;
}

Kw1281Block kw1281CodingBlock(uint16_t coding, uint16_t workshopCode, uint8_t unitCodingBytes) {
    // Example: coding 150 doubles to 300, which needs two bytes, so it goes as 01 2C. Coding 100
    // doubles to 200 (C8) and goes as one byte, unless the identification showed two coding bytes.
    const auto doubled = static_cast<uint16_t>(coding << 1);
    if (doubled > 0xFF || unitCodingBytes == 2)
        return Kw1281Block::make(
            WriteCoding, {high(doubled), low(doubled), high(workshopCode), low(workshopCode)});
    return Kw1281Block::make(WriteCoding, {low(doubled), high(workshopCode), low(workshopCode)});
}

int kw1281WriteCoding(LinkPort& port, DiagSession& session) {
    const CodingInput& input = session.inputs.coding;
    const Kw1281Block coding = kw1281CodingBlock(static_cast<uint16_t>(input.value),
                                                 static_cast<uint16_t>(input.workshopCode),
                                                 session.identification.codingBytes);
    if (const int result = ask(port, session.kw1281Block, coding); result != 0) return result;
    // A Text answer counts as accepted and stays in session.kw1281Block, where
    // kw1281ReadCodingIdentification reads it as the first identification block.
    return session.kw1281Block.title() == Text ? 0 : kw1281_result::Refused;
}

int kw1281ReadCodingIdentification(LinkPort& port, DiagSession& session) {
    // Uses the Text block already in hand as block 1 instead of receiving it again.
    return readIdentificationAnswer(port, session, FirstBlock::InHand);
}

int kw1281OutputTest(LinkPort& port, DiagSession& session) {
    // An answer names the element under test as a 16-bit word; an EndCommunication answer means
    // the tests are over.
    if (const int result = ask(port, session.kw1281Block, Kw1281Block::make(OutputTest, {0x00}));
        result != 0)
        return result;
    const Kw1281ReceivedBlock& answer = session.kw1281Block;
    const Data data = answer.data();
    switch (answer.title()) {
        case OutputTestElement:
            if (data.size() < 2) return kw1281_result::UnexpectedAnswer;
            session.outputTestElement = word(data[0], data[1]);
            return 0;
        case EndCommunication:
            return kw1281_result::TestsEnded;
        case Refused:
            return kw1281_result::Refused;
        default:
            return kw1281_result::UnexpectedAnswer;
    }
}

int kw1281ReadAdaptation(LinkPort& port, DiagSession& session) {
    return readAdaptationAnswer(
        port, session, Kw1281Block::make(ReadAdaptation, {session.inputs.adaptationChannel}));
}

int kw1281TestAdaptation(LinkPort& port, DiagSession& session) {
    const uint16_t value = session.inputs.adaptationNewValue;
    return readAdaptationAnswer(port, session,
                                Kw1281Block::make(TestAdaptation, {session.inputs.adaptationChannel,
                                                                   high(value), low(value)}));
}

int kw1281SaveAdaptation(LinkPort& port, DiagSession& session) {
    const uint16_t value = session.inputs.adaptationNewValue;
    const uint16_t workshop = session.identification.workshopCodeValue;
    // Six bytes: channel, new value high and low, a zero, then workshop code high and low. The
    // unit then expects two acknowledge exchanges.
    return askThenTwoAcks(
        port, session.kw1281Block,
        Kw1281Block::make(SaveAdaptation, {session.inputs.adaptationChannel, high(value),
                                           low(value), 0x00, high(workshop), low(workshop)}));
}

int kw1281SingleReading(LinkPort& port, DiagSession& session) {
    const int result = ask(port, session.kw1281Block,
                           Kw1281Block::make(SingleReading, {session.singleReadingChannel}));
    if (result != 0) return result;
    const Kw1281ReceivedBlock& answer = session.kw1281Block;
    const Data data = answer.data();
    // Example: data 01 2C is stored as the text "300".
    if (answer.title() != SingleReadingValue || data.size() < 2) return kw1281_result::Refused;
    session.singleReadingValue = std::to_string(word(data[0], data[1]));
    return 0;
}

int kw1281EndCommunication(LinkPort& port, DiagSession& session) {
    // Only sends the request; no answer is read.
    return sendRequest(port, session.kw1281Block, Kw1281Block::make(EndCommunication));
}

}  // namespace hd
