// The commands that read measuring values repeatedly: measuring blocks, basic
// settings, single readings and adaptation channels.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "data/label_files.h"
#include "tools/cli/command_context.h"
#include "tools/cli/value_texts.h"

namespace hd::cli {
namespace {

constexpr uint32_t kMaxSamples = 1000000;
// The 4-field screen shows blocks of up to four values; longer ones (block 0)
// go to the 10-field screen, which shows the bare value texts.
constexpr size_t kFourFieldValues = 4;
// Values after one of these types are blanked on the screen.
constexpr uint8_t kFullWidthType = 95;
constexpr uint8_t kLastValueType = 118;

size_t samplesOption(const CommandContext& c) {
    const auto text = c.line.option("--samples");
    return text ? parseNumber(*text, 1, kMaxSamples, "--samples") : 1;
}

// The descriptions a unit's label file gives its value rows, else the quantity names.
class RowDescriptions {
public:
    static RowDescriptions forBlocks(const CommandContext& c) {
        const LabelFileMatch match = findLabelFile(partNumber(c), c.programDir);
        if (!match.found) return {};
        return RowDescriptions(measuringLabelPath(match.name, c.programDir), false);
    }
    static RowDescriptions forAdaptation(const CommandContext& c) {
        const auto file = labelFilePath(partNumber(c), ".adp", c.programDir);
        if (!file) return {};
        return RowDescriptions(*file, true);
    }

    std::string of(uint32_t number, size_t row, const MeasuredValue& value) const {
        if (!file_) return value.name;
        const std::string label = lookupLabel(number, static_cast<unsigned>(row + 1), *file_);
        return adaptation_ ? adaptationFieldDescription(label, value.name)
                           : blockFieldDescription(label, value.name).description;
    }

private:
    RowDescriptions() = default;
    RowDescriptions(std::filesystem::path file, bool adaptation)
        : file_(std::move(file)), adaptation_(adaptation) {}
    static std::string partNumber(const CommandContext& c) {
        return c.driver.identification().partNumber;
    }

    std::optional<std::filesystem::path> file_;
    bool adaptation_ = false;
};

void showValueRows(const CommandContext& c, const std::vector<MeasuredValue>& values,
                   uint32_t number, const RowDescriptions& descriptions) {
    if (values.size() > kFourFieldValues) {
        for (size_t i = 0; i < values.size(); ++i)
            c.out.line(std::to_string(i + 1) + ": " + values[i].valueText);
        return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        c.out.line(valueLine(descriptions.of(number, i, values[i]), values[i], c.programDir));
        if (values[i].type == kFullWidthType || values[i].type == kLastValueType) break;
    }
}

// One way of reading values: the request that starts the loop, the event of
// each reading, the unit's refusals and the request that stops the loop.
struct ValueLoop {
    uint16_t start;
    uint8_t valueEvent;
    std::vector<std::pair<uint8_t, std::string>> refusals;
    uint16_t stop;
};

// Reads `samples` values of the loop; the refusal's message when the unit refused.
std::optional<std::string> readSamples(SessionDriver& d, const ValueLoop& loop, size_t samples,
                                       const std::function<void(const PostedEvent&)>& show) {
    std::vector<uint8_t> codes{loop.valueEvent};
    for (const auto& refusal : loop.refusals)
        codes.push_back(refusal.first);
    d.request(loop.start);
    for (size_t n = 0; n < samples; ++n) {
        const PostedEvent event = d.waitFor(codes);
        for (const auto& [code, message] : loop.refusals)
            if (event.code == code) return message;
        show(event);
    }
    leaveUnit(d, loop.stop);
    return std::nullopt;
}

// The block number as sent: KWP2000 units have no blocks 0 and 255.
uint8_t sentBlockNumber(const SessionDriver& d, uint32_t group) {
    if (!d.isKw1281() && (group == 0 || group == 255)) return 1;
    return static_cast<uint8_t>(group);
}

ExitStatus readBlocks(CommandContext& c, bool basicSetting) {
    const uint8_t unit = parseAddress(c.line.arguments.at(0));
    const uint32_t group = parseNumber(c.line.arguments.at(1), 0, 255, "numer bloku");
    const size_t samples = samplesOption(c);
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    if (basicSetting)
        requireFunction(d.session().available.hasBasicSetting == 1, "04 - Nastawy podst.");
    const uint8_t sent = sentBlockNumber(d, group);
    d.session().blockRequest[1] = sent;
    // KW1281 refusals name the block as sent, KWP2000 ones as asked for.
    const std::string shownNumber = std::to_string(d.isKw1281() ? sent : group);
    const std::string blockRefused =
        "Nie udało się odczytać bloku parametrów numer: " + shownNumber;
    const std::string basicRefused =
        "Nie udało się odczytać bloku nastaw podstawowych numer: " + shownNumber;
    ValueLoop loop;
    if (d.isKw1281())
        loop = basicSetting ? ValueLoop{Kw1281ReadBasicSetting,
                                        EvKw1281BasicSettingValues,
                                        {{EvKw1281BasicSettingFailed, basicRefused}},
                                        Kw1281Idle}
                            : ValueLoop{Kw1281ReadBlock,
                                        EvKw1281BlockValues,
                                        {{EvKw1281BlockFailed, blockRefused}},
                                        Kw1281Idle};
    else
        loop = basicSetting
                   ? ValueLoop{Kwp2000StartBasicSetting,
                               EvBasicSettingValues,
                               {{EvBasicSettingFailed, basicRefused},
                                {EvNoBasicSetting,
                                 "Nastawy podstawowe nie są dostępne dla tego sterownika!"}},
                               Kwp2000StopBasicSetting}
                   : ValueLoop{Kwp2000ReadBlock,
                               EvBlockValues,
                               {{EvBlockFailed, blockRefused}},
                               Kwp2000Idle};

    c.out.document()["group"] = sent;
    c.out.document()["samples"] = nlohmann::json::array();
    c.out.line((basicSetting ? "NASTAWY PODSTAWOWE, numer bloku: " : "PARAMETRY, numer bloku: ") +
               std::to_string(sent));
    const RowDescriptions descriptions = RowDescriptions::forBlocks(c);
    const auto refusal = readSamples(d, loop, samples, [&](const PostedEvent& event) {
        const EventResults& r = event.results;
        c.out.document()["samples"].push_back(valuesJson(r.values));
        if (event.code == EvBasicSettingValues &&
            (r.basicSettingState == 1 || r.basicSettingState == 2))
            c.out.line(r.basicSettingState == 2 ? ": włączone" : ": wyłączone");
        showValueRows(c, r.values, sent, descriptions);
    });
    return refusal ? refused(*refusal) : ExitDone;
}

}  // namespace

ExitStatus blockCommand(CommandContext& c) {
    return readBlocks(c, false);
}

ExitStatus basicSettingCommand(CommandContext& c) {
    return readBlocks(c, true);
}

ExitStatus singleReadingCommand(CommandContext& c) {
    const uint8_t unit = parseAddress(c.line.arguments.at(0));
    const uint32_t channel = parseNumber(c.line.arguments.at(1), 0, 255, "kanał");
    const size_t samples = samplesOption(c);
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    requireFunction(d.session().available.hasSingleReading == 1, "09 - Poj. odczyt");
    d.session().singleReadingChannel = static_cast<uint8_t>(channel);
    c.out.document()["channel"] = channel;
    c.out.document()["samples"] = nlohmann::json::array();
    const ValueLoop loop{Kw1281SingleReading,
                         EvSingleReadingValue,
                         {{EvSingleReadingRefused,
                           "Ten kanał pojedyńczego odczytu nie jest obsługiwany przez sterownik!"}},
                         Kw1281Idle};
    const auto refusal = readSamples(d, loop, samples, [&](const PostedEvent& event) {
        MeasuredValue reading;
        reading.valueText = event.results.singleReading;
        c.out.document()["samples"].push_back(valuesJson(std::span(&reading, 1)));
        c.out.line("Kanał " + std::to_string(channel) + ": " + reading.valueText);
    });
    return refusal ? refused(*refusal) : ExitDone;
}

ExitStatus adaptationCommand(CommandContext& c) {
    const uint8_t unit = parseAddress(c.line.arguments.at(0));
    const uint32_t channel = parseNumber(c.line.arguments.at(1), 0, 255, "kanał adaptacji");
    const auto newValue = [&](std::string_view option) -> std::optional<uint16_t> {
        const auto text = c.line.option(option);
        if (!text) return std::nullopt;
        return static_cast<uint16_t>(parseNumber(*text, 0, 65535, option));
    };
    const auto testValue = newValue("--test");
    const auto saveValue = newValue("--save");
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    DiagSession& s = d.session();
    const bool kw1281 = d.isKw1281();
    requireFunction(
        s.available.hasAdaptation == 1 || (!kw1281 && s.available.hasLongAdaptation == 1),
        "10 - Adaptacje");
    s.adaptationChannel = static_cast<uint8_t>(channel);
    nlohmann::json& doc = c.out.document();
    doc["channel"] = channel;
    doc["samples"] = nlohmann::json::array();
    c.out.line("Numer kanału adaptacji: " + std::to_string(channel));

    const RowDescriptions descriptions = RowDescriptions::forAdaptation(c);
    const std::vector<uint8_t> readingEvents =
        kw1281 ? std::vector<uint8_t>{EvKw1281AdaptationValues, EvKw1281ChannelRefused}
               : std::vector<uint8_t>{EvAdaptationValues, EvChannelRefused, EvNoAdaptation};
    // One reading of the channel, shown; the code of the event that answered.
    const auto readChannel = [&] {
        const PostedEvent event = d.waitFor(readingEvents);
        if (event.code != EvKw1281AdaptationValues && event.code != EvAdaptationValues)
            return event.code;
        const EventResults& r = event.results;
        doc["value"] = r.adaptationValue;
        doc["samples"].push_back(valuesJson(r.values));
        c.out.line("Aktualna wartość adaptacji: " + std::to_string(r.adaptationValue));
        showValueRows(c, r.values, channel, descriptions);
        return event.code;
    };
    const uint16_t leave = kw1281 ? Kw1281Idle : Kwp2000StopAdaptation;

    d.request(kw1281 ? Kw1281ReadAdaptation : Kwp2000StartAdaptation);
    const uint8_t first = readChannel();
    if (first == EvNoAdaptation) return refused("Adaptacje nie są dostępne w tym sterowniku!");
    // A KW1281 unit that will not read channel 0 may still store a value there.
    const bool channelRefused = first == EvKw1281ChannelRefused || first == EvChannelRefused;
    if (channelRefused && !(kw1281 && channel == 0 && saveValue)) {
        leaveUnit(d, leave);
        return refused("Ten kanał adaptacji nie jest obsługiwany!");
    }

    if (testValue) {
        s.adaptationNewValue = *testValue;
        d.request(kw1281 ? Kw1281TestAdaptation : Kwp2000TestAdaptation);
        const PostedEvent answer = d.waitFor({EvKw1281AdaptationTested, EvKw1281AdaptationRefused,
                                              EvAdaptationTestPassed, EvAdaptationTestFailed});
        const bool passed =
            answer.code == EvKw1281AdaptationTested || answer.code == EvAdaptationTestPassed;
        doc["testAccepted"] = passed;
        if (!passed) {
            leaveUnit(d, leave);
            return refused(kw1281
                               ? "Nowa wartość adaptacji nie została zaakceptowana przez sterownik!"
                               : "Test nowej wartości adaptacji zakończył się niepowodzeniem!");
        }
        c.out.line("Test nowej wartości adaptacji zakończył się pomyślnie");
        // A KW1281 test repeats, sending the new value each time, until another
        // request ends it; only then may the value be changed for saving.
        if (kw1281 && saveValue) {
            d.request(Kw1281ReadAdaptation);
            d.waitFor({EvKw1281AdaptationValues, EvKw1281ChannelRefused});
        }
    }
    if (saveValue) {
        s.adaptationNewValue = *saveValue;
        d.request(kw1281 ? Kw1281SaveAdaptation : Kwp2000SaveAdaptation);
        const PostedEvent answer = d.waitFor({EvKw1281AdaptationSaved, EvKw1281AdaptationNotSaved,
                                              EvAdaptationSaved, EvAdaptationNotSaved});
        const bool saved =
            answer.code == EvKw1281AdaptationSaved || answer.code == EvAdaptationSaved;
        doc["saved"] = saved;
        if (!saved) {
            leaveUnit(d, leave);
            return refused(kw1281 ? "Nowa wartość nie została zapisana przez sterownik!"
                                  : "Nie udało się zapisać nowej wartości adaptacji!");
        }
        c.out.line(kw1281 ? "Nowa wartość adaptacji została zapisana przez sterownik!"
                          : "Zapis nowej wartości adaptacji zakończył się powodzeniem!");
        // The session reads the channel again after saving.
        readChannel();
    }
    leaveUnit(d, leave);
    return ExitDone;
}

}  // namespace hd::cli
