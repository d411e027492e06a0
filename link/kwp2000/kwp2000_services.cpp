/*
 * Carries out the KWP2000 services of a session, on the K-line or as TP2.0 over CAN, chosen from
 * session.connectResult. Each service builds a request and passes it to exchange, which leaves the
 * answer in session.kwpAnswers[0] and returns 0 for the positive answer, 1 for another answer, or
 * a negative transport failure; on 0 the kwp2000_answers functions store the result. Several
 * services depend on earlier ones: readIdentification supplies the coding form and the
 * identification bytes used by login, coding and saving adaptation; readFaultCodes fills the codes
 * that readFaultDetails asks about; startBasicSetting sets the group the other basic-setting calls
 * use.
 */
#include "link/kwp2000/kwp2000_services.h"

#include <vector>

#include "link/kwp2000/kwp2000_answers.h"
#include "link/kwp2000/kwp2000_transport.h"
#include "link/kwp2000/tp20_transport.h"
#include "link/value_blocks.h"

namespace hd::kwp2000 {
namespace {

// Over CAN the first frame of a fault-detail request gives the unit 20 ms more.
constexpr int64_t kFaultDetailLeadMs = 20;

// A positive answer carries the service identifier plus 0x40.
constexpr uint8_t kPositiveOffset = 0x40;

// Routines of service 31 (start), 32 (stop) and their parameters.
constexpr uint8_t kStartRoutine = 0x31;
constexpr uint8_t kStopRoutine = 0x32;
constexpr uint8_t kRoutineStart = 0xB8;  // also the function list
constexpr uint8_t kRoutineStep = 0xB9;
constexpr uint8_t kRoutineRead = 0xBA;
constexpr uint8_t kRoutineStore = 0xBB;
constexpr uint8_t kRoutineFamily = 0x01;  // output tests and adaptation; 0x00 basic settings
constexpr uint8_t kSequentialTests = 0x02;
constexpr uint8_t kSelectiveTests = 0x07;
constexpr uint8_t kAdaptation = 0x03;

constexpr uint8_t kReadIdentification = 0x1A;
constexpr uint8_t kSecurityAccess = 0x3B;  // login and coding, record 9A
constexpr uint8_t kCodingRecord = 0x9A;

bool overCan(const DiagSession& session) {
    // Any other connect result, including other protocols, takes the K-line path.
    return session.connectResult == static_cast<uint8_t>(ProtocolKind::Kwp2000Can);
}

// Sends the request on the unit's line and receives the answer into
// session.kwpAnswers[0]: 0 when it is the positive answer to the request's
// service, 1 for any other answer, else the transport's failure.
int exchange(LinkPort& port, DiagSession& session, KwpMessage request, int64_t canLeadMs = 0) {
    // For example, a request with service identifier 0x1A expects 0x5A.
    const uint8_t positive = request.data()[0] + kPositiveOffset;
    if (overCan(session)) {
        const int sent = sendTpMessage(port, session, request, canLeadMs);
        // Over CAN the TP receive is given the expected identifier and its result is returned
        // unchanged.
        if (sent != 0) return sent;
        return receiveTpMessages(port, session, positive);
    }
    // The K-line failures are mapped to -2 (not sent) and -3 (no answer).
    if (sendMessage(port, session, request, kKwpRequestLeadMs) != 0) return -2;
    if (!receiveMessage(port, session)) return -3;
    const KwpMessage& answer = session.kwpAnswers[0];
    // An empty answer counts as another answer (1), not as a failure.
    return answer.has(0) && answer.data()[0] == positive ? 0 : 1;
}

int exchange(LinkPort& port, DiagSession& session, std::initializer_list<uint8_t> request,
             int64_t canLeadMs = 0) {
    return exchange(port, session, KwpMessage::request(request), canLeadMs);
}

const KwpMessage& answerOf(const DiagSession& session) {
    // Valid only until the next exchange, which overwrites the same slot.
    return session.kwpAnswers[0];
}

uint8_t highByte(uint32_t value) {
    return static_cast<uint8_t>(value >> 8);
}
uint8_t lowByte(uint32_t value) {
    return static_cast<uint8_t>(value);
}

uint8_t outputTestKind(const DiagSession& session) {
    // A unit flagged for both kinds is driven as selective here; storeFunctionList never leaves
    // both flags set.
    return session.available.hasSelectiveOutputTests ? kSelectiveTests : kSequentialTests;
}

// A request of the 3B 9A record: the workshop block, identification bytes B,
// then the rest.
KwpMessage codingRecordRequest(const DiagSession& session, std::span<const uint8_t> rest) {
    // Layout: 3B 9A, the six workshop bytes, the four raw identification bytes B, then the coding
    // record.
    std::vector<uint8_t> data{kSecurityAccess, kCodingRecord};
    const CodingInput& input = session.inputs.coding;
    const auto block = packWorkshopBlock(input.deviceNumber, input.importer, input.workshopCode);
    data.insert(data.end(), block.begin(), block.end());
    const auto& bytesB = session.identification.identificationBytesB;
    data.insert(data.end(), bytesB.begin(), bytesB.end());
    data.insert(data.end(), rest.begin(), rest.end());
    return KwpMessage::request(data);
}

// The long coding handed over, or nothing when it is not whole bytes of
// hexadecimal digits or would not fit one request.
std::optional<std::vector<uint8_t>> longCodingRecord(const DiagSession& session) {
    const auto coding = parseHexBytes(session.inputs.coding.longCoding);
    if (!coding || coding->size() > kMaxLongCodingBytes) return std::nullopt;
    // For example, "01A2FF" gives 10 04 01 A2 FF FF: the marker, count plus one, the coding bytes
    // and a closing 0xFF.
    std::vector<uint8_t> rest{0x10, static_cast<uint8_t>(coding->size() + 1)};
    rest.insert(rest.end(), coding->begin(), coding->end());
    rest.push_back(0xFF);
    return rest;
}

}  // namespace

std::optional<std::string> longCodingTooLong(size_t digits) {
    // Returns nothing when the digits fit. Otherwise it returns a message naming the byte and
    // digit limit and the number of digits entered; digits are not checked for being hexadecimal
    // here.
    if (digits <= kMaxLongCodingBytes * 2) return std::nullopt;
    return "Kodowanie jest za długie! W jednym żądaniu mieści się najwyżej " +
           std::to_string(kMaxLongCodingBytes) + " bajtów (" +
           std::to_string(kMaxLongCodingBytes * 2) + " cyfr szesnastkowych), wpisano " +
           std::to_string(digits) + " cyfr.";
}

int startSession(LinkPort& port, DiagSession& session) {
    return exchange(port, session, {0x10, 0x89});
}

int endCommunication(LinkPort& port, DiagSession& session) {
    return exchange(port, session, {0x82});
}

int keepAlive(LinkPort& port, DiagSession& session) {
    return overCan(session) ? channelTest(port, session) : testerPresent(port, session);
}

int keepAliveTimes(LinkPort& port, DiagSession& session, int count) {
    return overCan(session) ? channelTestTimes(port, session, count)
                            : testerPresentTimes(port, session, count);
}

int readIdentification(LinkPort& port, DiagSession& session) {
    // longCoding is cleared before the form is checked, so a short-coded unit never shows a long
    // coding from an earlier unit.
    const int result = exchange(port, session, {kReadIdentification, 0x9B});
    if (result != 0) return result;
    ControlUnitIdentification& identification = session.identification;
    storeIdentification(answerOf(session), overCan(session), identification);
    identification.longCoding.clear();
    if (identification.codingForm != CodingForm::Long) return 0;
    // A unit that will not tell its long coding is still identified.
    const int coding = exchange(port, session, {kReadIdentification, 0x9A});
    if (coding == 0) storeLongCoding(answerOf(session), identification);
    return coding == 1 ? 0 : coding;
}

int readIdentification2(LinkPort& port, DiagSession& session) {
    const int result = exchange(port, session, {kReadIdentification, 0x91});
    if (result != 0) return result;
    ExtendedIdentificationGroup hardware;
    storeExtendedGroup(answerOf(session), kHardwareGroup, hardware);
    // Only the first hardwareTexts.size() texts of the group are copied.
    std::copy_n(hardware.texts.begin(), session.identification.hardwareTexts.size(),
                session.identification.hardwareTexts.begin());
    return 0;
}

int readFunctionList(LinkPort& port, DiagSession& session) {
    // readIdentification has to come first, because storeFunctionList sets hasCoding from the
    // stored coding form.
    const int result = exchange(port, session, {kStartRoutine, kRoutineStart, 0x00, 0x00});
    if (result == 0) storeFunctionList(answerOf(session), session);
    return result;
}

int readExtendedIdentification(LinkPort& port, DiagSession& session) {
    bool answered = false;
    for (size_t group = 0; group < kExtendedOptions.size(); ++group) {
        ExtendedIdentificationGroup& into = session.identification.extended[group];
        // The group is cleared before its request, so a refused group ends with present 0. After a
        // transport failure, the groups not yet asked keep what they held.
        into = ExtendedIdentificationGroup{};
        const int result = exchange(port, session, {kReadIdentification, kExtendedOptions[group]});
        if (result == 1) continue;
        if (result != 0) return result;
        into.present = 1;
        storeExtendedGroup(answerOf(session), group, into);
        answered = true;
    }
    // 1 only when the unit refused all six options.
    return answered ? 0 : 1;
}

int readFaultCodes(LinkPort& port, DiagSession& session) {
    // OBD units keep their faults in another group of the memory.
    const uint8_t group = session.obdCodeFormat ? 0x00 : 0x02;
    // Zeroed first, so a failed or refused read leaves no faults, and readFaultDetails then asks
    // for none.
    session.faultCount = 0;
    const int result = exchange(port, session, {0x18, group, 0xFF, 0x00});
    if (result == 0) storeFaultCodes(answerOf(session), session);
    return result;
}

int readFaultDetails(LinkPort& port, DiagSession& session) {
    const size_t count = std::min<size_t>(session.faultCount, session.faultDetails.size());
    for (size_t i = 0; i < count; ++i) {
        const uint32_t code = session.faultCodes[i];
        // For example, code 0x4657 sends 12 00 04 46 57. The loop stops at the first result other
        // than 0, so the details after it keep their previous contents.
        const int result = exchange(
            port, session, {0x12, 0x00, 0x04, highByte(code), lowByte(code)}, kFaultDetailLeadMs);
        if (result != 0) return result;
        storeFaultDetail(answerOf(session), session.faultDetails[i]);
    }
    return 0;
}

int clearFaultCodes(LinkPort& port, DiagSession& session) {
    return exchange(port, session, {0x14, 0xFF, 0x00});
}

int readMeasuringBlock(LinkPort& port, DiagSession& session) {
    // The group comes from blockRequest[1]; over CAN the request gets kCanReadingLeadMs of lead
    // time.
    const int result = exchange(port, session, {0x21, session.blockRequest[1]}, kCanReadingLeadMs);
    if (result != 0) return result;
    session.blockValueCount = static_cast<uint8_t>(
        decodeValues(answerOf(session).data(), kKwp2000MeasuringBlockLayout, session.blockValues));
    return 0;
}

int readReadiness(LinkPort& port, DiagSession& session) {
    // 0x64 is measuring group 100, the group that holds the readiness status.
    const int result = exchange(port, session, {0x21, 0x64});
    if (result != 0) return result;
    const auto status = kwp2000ReadinessStatus(answerOf(session).data());
    // A positive answer without a readable status counts as refused.
    if (!status) return 1;
    decodeReadiness(*status, overCan(session) ? ReadinessLink::Can : ReadinessLink::KLine,
                    session.readinessResults, session.readinessCode);
    return 0;
}

int login(LinkPort& port, DiagSession& session) {
    // For example, a loginCode of 12345 (0x3039) ends the request with 03 80 30 39. The
    // identification bytes A and B come from the last readIdentification.
    std::vector<uint8_t> data{kSecurityAccess, kCodingRecord};
    const auto& identification = session.identification;
    data.insert(data.end(), identification.identificationBytesA.begin(),
                identification.identificationBytesA.end());
    data.insert(data.end(), identification.identificationBytesB.begin(),
                identification.identificationBytesB.end());
    data.insert(data.end(), {0x03, 0x80, highByte(session.inputs.loginCode),
                             lowByte(session.inputs.loginCode)});
    return exchange(port, session, KwpMessage::request(data));
}

int writeCoding(LinkPort& port, DiagSession& session) {
    if (session.identification.codingForm == CodingForm::Long) {
        const auto record = longCodingRecord(session);
        // A long coding that is not valid hexadecimal or does not fit one request returns 1
        // without sending anything.
        if (!record) return 1;
        return exchange(port, session, codingRecordRequest(session, *record));
    }
    const uint32_t value = session.inputs.coding.value;
    // The short record is 03 followed by the value in three bytes, with the top byte cut to 7
    // bits. For example, 1025 sends 03 00 04 01.
    const uint8_t record[] = {0x03, static_cast<uint8_t>(value >> 16 & 0x7F), highByte(value),
                              lowByte(value)};
    return exchange(port, session, codingRecordRequest(session, record));
}

int startBasicSetting(LinkPort& port, DiagSession& session) {
    // The group is kept so that the read, switch-on and stop requests address the same group after
    // blockRequest changes.
    session.basicSettingGroup = session.blockRequest[1];
    return exchange(port, session, {kStartRoutine, kRoutineStart, 0x00, session.basicSettingGroup});
}

int readBasicSetting(LinkPort& port, DiagSession& session) {
    const int result =
        exchange(port, session, {kStartRoutine, kRoutineRead, 0x00, session.basicSettingGroup});
    if (result != 0) return result;
    const KwpMessage& answer = answerOf(session);
    const uint8_t state = answer.has(4) ? answer.data()[4] : 0;
    // The state in data byte 4 maps 6 to 1, 7 to 2 and anything else, including an absent byte, to
    // 0.
    session.blockRequest[0] = state == 6 ? 1 : state == 7 ? 2 : 0;
    session.blockValueCount = static_cast<uint8_t>(
        decodeValues(answer.data(), kKwp2000RoutineValueLayout, session.blockValues));
    return 0;
}

int switchOnBasicSetting(LinkPort& port, DiagSession& session) {
    return exchange(port, session, {kStartRoutine, kRoutineStep, 0x00, session.basicSettingGroup});
}

int stopBasicSetting(LinkPort& port, DiagSession& session) {
    return exchange(port, session, {kStopRoutine, kRoutineStart, 0x00, session.basicSettingGroup});
}

int startOutputTests(LinkPort& port, DiagSession& session) {
    // Sequential tests take no element; selective tests start at the element in
    // inputs.outputTestElement, sent high byte first.
    if (!session.available.hasSelectiveOutputTests)
        return exchange(port, session,
                        {kStartRoutine, kRoutineStart, kRoutineFamily, kSequentialTests});
    const uint32_t element = session.inputs.outputTestElement;
    return exchange(port, session,
                    {kStartRoutine, kRoutineStart, kRoutineFamily, kSelectiveTests,
                     highByte(element), lowByte(element)});
}

int nextOutputTest(LinkPort& port, DiagSession& session) {
    return exchange(port, session,
                    {kStartRoutine, kRoutineStep, kRoutineFamily, outputTestKind(session)});
}

int readOutputTest(LinkPort& port, DiagSession& session) {
    const int result = exchange(
        port, session, {kStartRoutine, kRoutineRead, kRoutineFamily, outputTestKind(session)});
    if (result != 0) return result;
    const auto data = answerOf(session).data();
    // An answer shorter than 8 data bytes means the unit has no further test to report.
    if (data.size() < 8) return kOutputTestsEnded;
    // A state other than 2 in data byte 4 carries the element number in data bytes 6..7 instead of
    // values.
    if (data[4] != 2) {
        session.outputTestElement = static_cast<uint32_t>(data[6] << 8 | data[7]);
        return kOutputTestElement;
    }
    session.outputTestValueCount = static_cast<uint8_t>(
        decodeValues(data, kKwp2000RoutineValueLayout, session.outputTestValues));
    return kOutputTestValues;
}

int advanceOutputTest(LinkPort& port, DiagSession& session) {
    // Selective tests move on by stopping the current routine; sequential tests send a step
    // request.
    if (session.available.hasSelectiveOutputTests)
        return exchange(port, session,
                        {kStopRoutine, kRoutineStart, kRoutineFamily, kSelectiveTests});
    return exchange(port, session, {kStartRoutine, kRoutineStep, kRoutineFamily, kSequentialTests});
}

int stopOutputTests(LinkPort& port, DiagSession& session) {
    return exchange(port, session,
                    {kStopRoutine, kRoutineStart, kRoutineFamily, outputTestKind(session)});
}

int startAdaptation(LinkPort& port, DiagSession& session) {
    // storeAdaptation sets the channel only when values follow, so the reset keeps a channel from
    // an earlier adaptation from showing.
    session.adaptationUnitChannel.reset();
    return exchange(port, session, {kStartRoutine, kRoutineStart, kRoutineFamily, kAdaptation});
}

int readAdaptation(LinkPort& port, DiagSession& session) {
    // Over CAN this read gets the same extra lead time as the measuring blocks.
    const int result =
        exchange(port, session, {kStartRoutine, kRoutineRead, kRoutineFamily, kAdaptation},
                 kCanReadingLeadMs);
    if (result != 0) return result;
    storeAdaptation(answerOf(session), overCan(session), session);
    return 0;
}

int selectAdaptationChannel(LinkPort& port, DiagSession& session) {
    return exchange(port, session,
                    {kStartRoutine, kRoutineStep, kRoutineFamily, kAdaptation,
                     session.inputs.adaptationChannel});
}

int testAdaptation(LinkPort& port, DiagSession& session) {
    const uint16_t value = session.inputs.adaptationNewValue;
    return exchange(port, session,
                    {kStartRoutine, kRoutineStep, kRoutineFamily, kAdaptation, highByte(value),
                     lowByte(value)});
}

int saveAdaptation(LinkPort& port, DiagSession& session) {
    // The value is tested first; a refusal or failure of the test is returned and nothing is
    // stored.
    const int tested = testAdaptation(port, session);
    if (tested != 0) return tested;
    const uint16_t value = session.inputs.adaptationNewValue;
    std::vector<uint8_t> data{kStartRoutine, kRoutineStore,   kRoutineFamily,
                              kAdaptation,   highByte(value), lowByte(value)};
    const auto& bytesA = session.identification.identificationBytesA;
    // The store request ends with the raw identification bytes A from the last readIdentification.
    data.insert(data.end(), bytesA.begin(), bytesA.end());
    return exchange(port, session, KwpMessage::request(data));
}

int stopAdaptation(LinkPort& port, DiagSession& session) {
    return exchange(port, session, {kStopRoutine, kRoutineStart, kRoutineFamily, kAdaptation});
}

}  // namespace hd::kwp2000
