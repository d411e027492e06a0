// The J1979 services against a scripted link that answers each request with
// captured-style messages of one or two units.

#include "link/obd/obd_services.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace hd::obd {

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kEngine = 0x7E8;
constexpr uint32_t kGearbox = 0x7E9;

// Stands in for a real link: each request's bytes look up a scripted Exchange, and every request
// is recorded in sent and sentTo for the tests to check order and targets.
class ScriptedLink : public ObdLink {
public:
    ScriptedLink(ObdProtocol protocol, size_t pidsPerRequest)
        : protocol_(protocol), pidsPerRequest_(pidsPerRequest) {}

    void answer(Bytes request, std::vector<UnitMessage> messages) {
        // Answered with no transport problems; a later call for the same request bytes replaces
        // the earlier script.
        script_[std::move(request)] = {ExchangeStatus::Answered, std::move(messages), {}};
    }
    void exchangeFor(Bytes request, Exchange exchange) { script_[std::move(request)] = exchange; }

    ObdProtocol protocol() const override { return protocol_; }
    // A request to one unit gets only that unit's part of the script.
    Exchange exchange(std::span<const uint8_t> request, std::optional<uint32_t> unit) override {
        sent.emplace_back(request.begin(), request.end());
        sentTo.push_back(unit);
        // The lookup key is the just-recorded copy, because std::map keys are byte vectors, not
        // spans.
        const auto found = script_.find(sent.back());
        // An unscripted request returns a default-built Exchange, which the services treat as
        // getting no answer.
        if (found == script_.end()) return Exchange{};
        Exchange answer = found->second;
        // A request with no unit is broadcast and gets the whole scripted Exchange, all units
        // included.
        if (!unit) return answer;
        std::erase_if(answer.messages, [&](const UnitMessage& m) { return m.unit != *unit; });
        std::erase_if(answer.problems, [&](const TransportProblem& p) { return p.unit != *unit; });
        // Filtering can leave an answered exchange with no messages; it is then reported as
        // NoAnswer, as a real targeted request to a silent unit would be.
        if (answer.messages.empty() && answer.status == ExchangeStatus::Answered)
            answer.status = ExchangeStatus::NoAnswer;
        return answer;
    }
    bool keepAlive() override { return true; }
    size_t pidsPerRequest() const override { return pidsPerRequest_; }

    std::vector<Bytes> sent;
    std::vector<std::optional<uint32_t>> sentTo;

private:
    ObdProtocol protocol_;
    size_t pidsPerRequest_;
    std::map<Bytes, Exchange> script_;
};

ScriptedLink canLink() {
    // Six PIDs fit a CAN request; the K-line link below takes one.
    return ScriptedLink(ObdProtocol::Can11Bit500k, 6);
}

ScriptedLink kLine() {
    return ScriptedLink(ObdProtocol::Iso9141, 1);
}

// Unit 0 collects errors that belong to no single unit, such as an unsupported or unknown PID.
std::vector<std::string> errorTexts(const std::vector<UnitError>& errors, uint32_t unit) {
    std::vector<std::string> texts;
    for (const UnitError& error : errors) {
        if (error.unit == unit) texts.push_back(error.text);
    }
    return texts;
}

bool anyContains(const std::vector<std::string>& texts, std::string_view part) {
    for (const std::string& text : texts) {
        if (text.find(part) != std::string::npos) return true;
    }
    return false;
}

// Builds the support table readPids and readReadiness take, without querying the link.
UnitResults<SupportedIds> supports(std::vector<std::pair<uint32_t, Bytes>> units) {
    UnitResults<SupportedIds> supported;
    for (auto& [unit, ids] : units)
        supported.units.push_back({unit, {std::move(ids)}});
    return supported;
}

TEST(ObdServices, SupportedPidsWalkTheRangesEachUnitAnnounces) {
    ScriptedLink link = canLink();
    // Engine bitmap 98 18 00 01: bits for 01, 04, 05, 0C, 0D, and the last bit announces the 21-40
    // range; gearbox 80 08 gives 01 and 0D only.
    link.answer({0x01, 0x00}, {{kEngine, {0x41, 0x00, 0x98, 0x18, 0x00, 0x01}},
                               {kGearbox, {0x41, 0x00, 0x80, 0x08, 0x00, 0x00}}});
    // The gearbox did not announce 21-40: its refusal here is none of its business.
    link.answer({0x01, 0x20},
                {{kEngine, {0x41, 0x20, 0x00, 0x00, 0x00, 0x01}}, {kGearbox, {0x7F, 0x01, 0x12}}});
    // 0x40 in the first byte is the second bit of range 41-60, so PID 42; the last byte is 00, so
    // no 01 60 is sent.
    link.answer({0x01, 0x40}, {{kEngine, {0x41, 0x40, 0x40, 0x00, 0x00, 0x00}}});
    const auto supported = readSupportedPids(link);
    EXPECT_TRUE(supported.errors.empty()) << supported.errors[0].text;
    ASSERT_EQ(supported.units.size(), 2u);
    EXPECT_EQ(supported.find(kEngine)->ids,
              (Bytes{0x01, 0x04, 0x05, 0x0C, 0x0D, 0x20, 0x40, 0x42}));
    EXPECT_EQ(supported.find(kGearbox)->ids, (Bytes{0x01, 0x0D}));
    // Each range request is broadcast once, and is sent only while some unit announced the range.
    EXPECT_EQ(link.sent, (std::vector<Bytes>{{0x01, 0x00}, {0x01, 0x20}, {0x01, 0x40}}));
}

TEST(ObdServices, PidsGoInRequestsOfTheLinksSizeAndOnlyListedOnes) {
    ScriptedLink link = canLink();
    const auto supported =
        supports({{kEngine, {0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x11}}, {kGearbox, {0x0D}}});
    link.answer(
        {0x01, 0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F},
        {{kEngine,
          {0x41, 0x04, 0x80, 0x05, 0x7B, 0x0B, 0x65, 0x0C, 0x1A, 0xF8, 0x0D, 0x32, 0x0F, 0x41}},
         {kGearbox, {0x41, 0x0D, 0x32}}});
    link.answer({0x01, 0x10, 0x11}, {{kEngine, {0x41, 0x10, 0x01, 0xF4}}});
    const Bytes pids = {0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x11, 0x5C, 0x99};
    // The engine's eight PIDs split into a batch of six and a batch of two; the gearbox is sent
    // only the first batch because it lists none of 10 or 11.
    const auto readings = readPids(link, pids, supported);

    // On CAN each unit that listed some of the PIDs is asked by its own identifier.
    EXPECT_EQ(link.sent, (std::vector<Bytes>{{0x01, 0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F},
                                             {0x01, 0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F},
                                             {0x01, 0x10, 0x11}}));
    EXPECT_EQ(link.sentTo, (std::vector<std::optional<uint32_t>>{kEngine, kGearbox, kEngine}));
    ASSERT_NE(readings.find(kEngine), nullptr);
    // Six readings from the first batch plus one from 10, since the scripted answer to 10 11
    // leaves out PID 11.
    EXPECT_EQ(readings.find(kEngine)->size(), 7u);
    // Reading 3 is PID 0C: bytes 1A F8 = 6904, divided by 4 gives 1726.00.
    EXPECT_EQ(readings.find(kEngine)->at(3).values[0].text, "1726.00");
    ASSERT_NE(readings.find(kGearbox), nullptr);
    EXPECT_EQ(readings.find(kGearbox)->size(), 1u);
    const auto general = errorTexts(readings.errors, 0);
    EXPECT_TRUE(anyContains(general, "PID 5C nie jest obsługiwany przez żaden sterownik"));
    EXPECT_TRUE(anyContains(general, "PID 99 jest nieznany"));
    EXPECT_EQ(errorTexts(readings.errors, kEngine),
              (std::vector<std::string>{"tryb 01 (dane bieżące): brak PID 11 w odpowiedzi"}));
}

TEST(ObdServices, KLineAsksOnePidAtATime) {
    ScriptedLink link = kLine();
    link.answer({0x01, 0x0C}, {{0x10, {0x41, 0x0C, 0x0B, 0xB8}}});
    // The answer names PID 0D but carries no data byte, so it yields an error instead of a
    // reading.
    link.answer({0x01, 0x0D}, {{0x10, {0x41, 0x0D}}});
    const auto readings = readPids(link, Bytes{0x0C, 0x0D}, supports({{0x10, {0x0C, 0x0D}}}));
    EXPECT_EQ(link.sent, (std::vector<Bytes>{{0x01, 0x0C}, {0x01, 0x0D}}));
    ASSERT_EQ(readings.find(0x10)->size(), 1u);
    // 0B B8 = 3000, divided by 4 gives 750.00.
    EXPECT_EQ(readings.find(0x10)->at(0).values[0].text, "750.00");
    EXPECT_TRUE(anyContains(errorTexts(readings.errors, 0x10), "za mało bajtów dla PID 0D"));
}

TEST(ObdServices, CodesComeWithMilAndCountAndEachListOnItsOwn) {
    ScriptedLink link = canLink();
    // Byte 0x82 after the PID: the top bit sets the MIL and the low bits give the code count 2.
    link.answer({0x01, 0x01}, {{kEngine, {0x41, 0x01, 0x82, 0x07, 0x65, 0x00}}});
    // On CAN a count byte 02 follows the mode, then two-byte codes: 01 23 is P0123, 04 20 is
    // P0420.
    link.answer({0x03}, {{kEngine, {0x43, 0x02, 0x01, 0x23, 0x04, 0x20}}});
    // 47 00 is an empty list, so pending holds a value with no codes, unlike permanent below,
    // which stays unset after the refusal.
    link.answer({0x07}, {{kEngine, {0x47, 0x00}}});
    link.answer({0x0A}, {{kEngine, {0x7F, 0x0A, 0x11}}});
    const auto codes = readTroubleCodes(link);
    const UnitCodes* engine = codes.find(kEngine);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->mil, true);
    EXPECT_EQ(engine->codeCount, 2);
    EXPECT_EQ(engine->stored, (std::vector<std::string>{"P0123", "P0420"}));
    EXPECT_EQ(engine->pending, std::vector<std::string>{});
    EXPECT_FALSE(engine->permanent.has_value());
    EXPECT_EQ(errorTexts(codes.errors, kEngine),
              (std::vector<std::string>{"tryb 0A (kody trwałe): odmowa - tryb nieobsługiwany"}));
}

TEST(ObdServices, KLineCodesComeThreeToAMessage) {
    ScriptedLink link = kLine();
    // 0x04 here: MIL bit clear, count 4.
    link.answer({0x01, 0x01}, {{0x10, {0x41, 0x01, 0x04, 0x07, 0x65, 0x00}}});
    // The K-line answer has no count byte; each message holds three code pairs, and zero pairs are
    // padding, so 03 00 becomes P0300 and the second message contributes only P0171.
    link.answer({0x03}, {{0x10, {0x43, 0x01, 0x23, 0x04, 0x20, 0x03, 0x00}},
                         {0x10, {0x43, 0x01, 0x71, 0x00, 0x00, 0x00, 0x00}}});
    const auto codes = readTroubleCodes(link);
    EXPECT_EQ(codes.find(0x10)->stored,
              (std::vector<std::string>{"P0123", "P0420", "P0300", "P0171"}));
    EXPECT_EQ(codes.find(0x10)->mil, false);
}

TEST(ObdServices, ClearingReportsARefusalPerUnit) {
    ScriptedLink link = canLink();
    // 44 confirms the clear; the gearbox's 7F 04 22 is a refusal that yields an error for it and
    // leaves it out of units.
    link.answer({0x04}, {{kEngine, {0x44}}, {kGearbox, {0x7F, 0x04, 0x22}}});
    const auto cleared = clearTroubleCodes(link);
    ASSERT_EQ(cleared.units.size(), 1u);
    EXPECT_EQ(cleared.units[0].unit, kEngine);
    EXPECT_EQ(errorTexts(cleared.errors, kGearbox),
              (std::vector<std::string>{
                  "tryb 04 (kasowanie kodów usterek): odmowa - warunki niewłaściwe"}));
}

TEST(ObdServices, FreezeFrameReadsTheStoringCodeThenItsPids) {
    ScriptedLink link = canLink();
    // PID 02 of frame 00 is the code that stored the frame; the gearbox's 00 00 means no frame, so
    // it gets no further requests.
    link.answer({0x02, 0x02, 0x00}, {{kEngine, {0x42, 0x02, 0x00, 0x01, 0x23}},
                                     {kGearbox, {0x42, 0x02, 0x00, 0x00, 0x00}}});
    // Frame bitmap 40 18: PID 02 plus 0C and 0D; 02 is not read again, so two readings follow.
    link.answer({0x02, 0x00, 0x00}, {{kEngine, {0x42, 0x00, 0x00, 0x40, 0x18, 0x00, 0x00}}});
    // Freeze-frame requests pair each PID with the frame number 00, and the answer repeats that
    // pairing.
    link.answer({0x02, 0x0C, 0x00, 0x0D, 0x00},
                {{kEngine, {0x42, 0x0C, 0x00, 0x1A, 0xF8, 0x0D, 0x00, 0x32}}});
    const auto frames = readFreezeFrame(link);
    EXPECT_TRUE(frames.errors.empty()) << frames.errors[0].text;
    const FreezeFrame* engine = frames.find(kEngine);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->storedBy, "P0123");
    ASSERT_EQ(engine->readings.size(), 2u);
    // Reading 1 is PID 0D, speed byte 0x32 = 50.
    EXPECT_EQ(engine->readings[1].values[0].text, "50");
    EXPECT_EQ(frames.find(kGearbox)->storedBy, "");
    EXPECT_TRUE(frames.find(kGearbox)->readings.empty());
}

TEST(ObdServices, ReadinessAsksPid41OnlyOfUnitsThatListIt) {
    ScriptedLink link = canLink();
    link.answer({0x01, 0x01}, {{kEngine, {0x41, 0x01, 0x00, 0x07, 0x65, 0x21}},
                               {kGearbox, {0x41, 0x01, 0x00, 0x00, 0x00, 0x00}}});
    // Only the engine lists PID 41, so only it gets 01 41 and only it gets thisDriveCycle.
    link.answer({0x01, 0x41}, {{kEngine, {0x41, 0x41, 0x00, 0x07, 0x61, 0x01}}});
    const auto readiness =
        readReadiness(link, supports({{kEngine, {0x01, 0x41}}, {kGearbox, {0x01}}}));
    EXPECT_TRUE(readiness.errors.empty()) << readiness.errors[0].text;
    EXPECT_TRUE(readiness.find(kEngine)->thisDriveCycle.has_value());
    EXPECT_TRUE(readiness.find(kEngine)->sinceCleared->mil.has_value());
    EXPECT_FALSE(readiness.find(kGearbox)->thisDriveCycle.has_value());

    ScriptedLink silent = canLink();
    silent.answer({0x01, 0x01}, {{kEngine, {0x41, 0x01, 0x00, 0x07, 0x65, 0x21}}});
    // Here 01 41 is unscripted, so the engine's missing answer is an error under the engine rather
    // than a general one.
    const auto missing = readReadiness(silent, supports({{kEngine, {0x01, 0x41}}}));
    EXPECT_TRUE(
        anyContains(errorTexts(missing.errors, kEngine), "brak odpowiedzi na żądanie 01 41"));
}

TEST(ObdServices, VehicleInfoReadsWhatEachUnitLists) {
    ScriptedLink link = canLink();
    // Engine bitmap 54 40 lists infotypes 02, 04, 06 and 0A; the gearbox's 00 40 lists only 0A.
    link.answer({0x09, 0x00}, {{kEngine, {0x49, 0x00, 0x54, 0x40, 0x00, 0x00}},
                               {kGearbox, {0x49, 0x00, 0x00, 0x40, 0x00, 0x00}}});
    Bytes vin = {0x49, 0x02, 0x01};
    for (char c : std::string_view("WVWZZZ1KZ6W000001"))
        vin.push_back(static_cast<uint8_t>(c));
    link.answer({0x09, 0x02}, {{kEngine, vin}});
    link.answer(
        {0x09, 0x04},
        {{kEngine, {0x49, 0x04, 0x01, 'C', 'A', 'L', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}});
    // Verification numbers are shown as hex text of their four bytes.
    link.answer({0x09, 0x06}, {{kEngine, {0x49, 0x06, 0x01, 0xDE, 0xAD, 0xBE, 0xEF}}});
    Bytes name = {0x49, 0x0A, 0x01, 'T', 'C', 'M', '-', 'G', 'e', 'a', 'r', 'b', 'o', 'x'};
    // Padding to 23 bytes adds trailing zeros, which the name text must leave out.
    name.resize(23, 0);
    link.answer({0x09, 0x0A}, {{kEngine, {0x7F, 0x09, 0x31}}, {kGearbox, name}});
    const auto info = readVehicleInfo(link);
    const VehicleInfo* engine = info.find(kEngine);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->vin->text, "WVWZZZ1KZ6W000001");
    EXPECT_EQ(engine->calibrationIds.at(0).text, "CAL1");
    EXPECT_EQ(engine->verificationNumbers, (std::vector<std::string>{"DEADBEEF"}));
    EXPECT_FALSE(engine->ecuName.has_value());
    EXPECT_EQ(info.find(kGearbox)->ecuName->text, "TCM-Gearbox");
    EXPECT_FALSE(info.find(kGearbox)->vin.has_value());
    EXPECT_EQ(errorTexts(info.errors, kEngine),
              (std::vector<std::string>{
                  "tryb 09 (informacje o pojeździe): odmowa - żądanie poza zakresem"}));
    // 00 to every unit, 02, 04 and 06 to the engine, 0A to both: no counters listed.
    EXPECT_EQ(link.sent.size(), 6u);
}

TEST(ObdServices, TestResultsOnCanAndNotOnTheKLine) {
    ScriptedLink link = canLink();
    // Mode 06 range bitmaps: 80 in each gives monitors 01 and 21, and 01 at the end of the first
    // announces the range from 20.
    link.answer({0x06, 0x00}, {{kEngine, {0x46, 0x00, 0x80, 0x00, 0x00, 0x01}}});
    link.answer({0x06, 0x20}, {{kEngine, {0x46, 0x20, 0x80, 0x00, 0x00, 0x00}}});
    link.answer({0x06, 0x01},
                {{kEngine, {0x46, 0x01, 0x01, 0x0A, 0x01, 0x90, 0x00, 0xC8, 0x02, 0x58}}});
    link.answer({0x06, 0x21},
                {{kEngine, {0x46, 0x21, 0x02, 0x24, 0x00, 0x64, 0x00, 0x00, 0x00, 0x32}}});
    const auto results = readTestResults(link);
    EXPECT_TRUE(results.errors.empty()) << results.errors[0].text;
    const auto* engine = results.find(kEngine);
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->size(), 2u);
    EXPECT_TRUE(engine->at(0).passed);
    EXPECT_FALSE(engine->at(1).passed);

    ScriptedLink line = kLine();
    // On a K-line link the service refuses before sending anything, giving only a general error.
    const auto refused = readTestResults(line);
    EXPECT_TRUE(refused.units.empty());
    EXPECT_TRUE(anyContains(errorTexts(refused.errors, 0), "tylko na CAN"));
    EXPECT_TRUE(line.sent.empty());
}

TEST(ObdServices, FailuresAreNeverSuccess) {
    ScriptedLink link = canLink();
    // A failed send of 03 leaves stored unset for every unit and adds a general error naming the
    // request.
    link.exchangeFor({0x03}, {ExchangeStatus::SendFailed, {}, {}});
    // The gearbox's transport problem becomes its error for mode 07 even though the exchange as a
    // whole was answered.
    link.exchangeFor({0x07}, {ExchangeStatus::Answered,
                              {{kEngine, {0x47, 0x00}}},
                              {{kGearbox, TransportFault::WrongSequenceNumber}}});
    // The engine answers 0A with a mode 03 reply, and the gearbox's count byte 01 promises a code
    // its answer does not hold; both are errors, not results.
    link.answer({0x0A}, {{kEngine, {0x43, 0x00}}, {kGearbox, {0x4A, 0x01, 0x01}}});
    const auto codes = readTroubleCodes(link);
    const auto general = errorTexts(codes.errors, 0);
    EXPECT_TRUE(anyContains(general, "brak odpowiedzi na żądanie 01 01"));
    EXPECT_TRUE(anyContains(general, "nie udało się wysłać: żądanie 03"));
    EXPECT_EQ(errorTexts(codes.errors, kGearbox),
              (std::vector<std::string>{
                  "tryb 07 (kody oczekujące): " +
                      std::string(describe(TransportFault::WrongSequenceNumber)),
                  "tryb 0A (kody trwałe): liczba kodów 1 nie zgadza się z długością odpowiedzi"}));
    EXPECT_EQ(errorTexts(codes.errors, kEngine),
              (std::vector<std::string>{"tryb 0A (kody trwałe): odpowiedź innego trybu (43)"}));
    // With no usable data from any request, the gearbox has no entry at all, and the engine's
    // lists stay unset.
    EXPECT_EQ(codes.find(kGearbox), nullptr);
    EXPECT_FALSE(codes.find(kEngine)->stored.has_value());
    EXPECT_FALSE(codes.find(kEngine)->permanent.has_value());
}

}  // namespace
}  // namespace hd::obd
