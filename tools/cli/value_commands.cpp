// The commands that read measuring values repeatedly: measuring blocks, basic
// settings and single readings.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "link/port/clock.h"
#include "record/block_numbers.h"
#include "tools/cli/command_context.h"
#include "tools/cli/value_csv.h"
#include "tools/cli/value_rows.h"
#include "tools/cli/value_texts.h"

namespace hd::cli {
namespace {

// One way of reading values: the request that starts the loop, the event of
// each reading, the unit's refusals and the request that stops the loop.
struct ValueLoop {
    // The request written once to start the repeated readings.
    uint16_t start;
    // The event that carries each reading.
    uint8_t valueEvent;
    // Pairs of refusal event and the message returned when it arrives.
    std::vector<std::pair<uint8_t, std::string>> refusals;
    // The request sent after the last sample to leave the loop.
    uint16_t stop;
};

// Reads `samples` values of the loop; the refusal's message when the unit refused.
std::optional<std::string> readSamples(SessionDriver& d, const ValueLoop& loop, size_t samples,
                                       const std::function<void(const PostedEvent&)>& show) {
    // The wait returns on a reading or on any refusal; every other event is passed over.
    std::vector<uint8_t> codes{loop.valueEvent};
    for (const auto& refusal : loop.refusals)
        codes.push_back(refusal.first);
    // A single request starts the loop, and each further answer is simply waited for.
    d.request(loop.start);
    for (size_t n = 0; n < samples; ++n) {
        const PostedEvent event = d.waitFor(codes);
        // A refusal returns at once without sending the stop request.
        for (const auto& [code, message] : loop.refusals)
            if (event.code == code) return message;
        show(event);
    }
    // The stop request is sent only after every sample has arrived. With zero samples, the loop is
    // started and stopped without waiting.
    leaveUnit(d, loop.stop);
    return std::nullopt;
}

ExitStatus readBlocks(CommandContext& c, bool basicSetting) {
    const uint8_t unit = unitAddress(c);
    const uint32_t group = parseNumber(c.line.arguments.at(1), 0, 255, "numer bloku");
    const size_t samples = samplesOption(c);
    // A file that cannot be written is told before the wait for the unit.
    std::optional<BlockCsvFile> csv;
    // The file is created before connecting, so an unwritable path fails with ExitCannotWrite
    // before any wait for the unit.
    if (const auto csvPath = c.line.option("--csv")) csv.emplace(*csvPath);
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    if (basicSetting)
        requireFunction(d.session().available.hasBasicSetting == 1, "04 - Nastawy podst.");
    // Connected, so the protocol is known.
    const uint8_t sent = sentBlockNumber(d.protocol(), static_cast<int32_t>(group))
                             .value_or(static_cast<uint8_t>(group));
    // The block number is stored in the session before the loop request that reads it.
    d.session().blockRequest[1] = sent;
    // KW1281 refusals name the block as sent, KWP2000 ones as asked for.
    const std::string shownNumber = std::to_string(d.isKw1281() ? sent : group);
    // Both messages are built ahead of time because the loop is chosen later and holds only its
    // own refusals.
    const std::string blockRefused =
        "Nie udało się odczytać bloku parametrów numer: " + shownNumber;
    const std::string basicRefused =
        "Nie udało się odczytać bloku nastaw podstawowych numer: " + shownNumber;
    ValueLoop loop;
    // The KWP2000 basic setting has a second refusal and its own stop request; every other loop
    // returns to the protocol's idle.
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

    // The document holds the block number as sent, which may differ from the number given on the
    // command line.
    c.out.document()["group"] = sent;
    c.out.document()["samples"] = nlohmann::json::array();
    c.out.line((basicSetting ? "NASTAWY PODSTAWOWE, numer bloku: " : "PARAMETRY, numer bloku: ") +
               std::to_string(sent));
    const RowDescriptions descriptions =
        RowDescriptions::forBlocks(d.identification().partNumber, c.programDir);
    if (csv) csv->start(d.identification(), sent);
    // Taken before readSamples sends the start request, so each CSV time is the time from just
    // before the first request to the event's posting.
    const ProtocolDuration firstRequest = clock::now();
    const auto refusal = readSamples(d, loop, samples, [&](const PostedEvent& event) {
        const EventResults& r = event.results;
        c.out.document()["samples"].push_back(valuesJson(r.values));
        // Only KWP2000 basic-setting answers carry this state. State 2 prints one text and state 1
        // the other; any other value prints nothing.
        if (event.code == EvBasicSettingValues &&
            (r.basicSettingState == 1 || r.basicSettingState == 2))
            c.out.line(r.basicSettingState == 2 ? ": włączone" : ": wyłączone");
        showValueRows(c.out, r.values, sent, descriptions, c.programDir);
        // Stamped when posted: the main thread may take two answers at once.
        const std::chrono::duration<double> seconds = event.postedAt - firstRequest;
        if (csv) csv->add(seconds.count(), r.values, sent, descriptions, c.programDir);
    });
    // Returning before finish() leaves the CSV unfinished, so its destructor removes the temporary
    // file.
    if (refusal) return refused(*refusal);
    if (csv) csv->finish();
    return ExitDone;
}

}  // namespace

ExitStatus blockCommand(CommandContext& c) {
    return readBlocks(c, false);
}

ExitStatus basicSettingCommand(CommandContext& c) {
    return readBlocks(c, true);
}

ExitStatus singleReadingCommand(CommandContext& c) {
    const uint8_t unit = unitAddress(c);
    const uint32_t channel = parseNumber(c.line.arguments.at(1), 0, 255, "kanał");
    const size_t samples = samplesOption(c);
    connectToUnit(c, unit);
    SessionDriver& d = c.driver;
    requireFunction(d.session().available.hasSingleReading == 1, "09 - Poj. odczyt");
    // The channel is stored in the session before the loop's start request is written.
    d.session().singleReadingChannel = static_cast<uint8_t>(channel);
    c.out.document()["channel"] = channel;
    c.out.document()["samples"] = nlohmann::json::array();
    // Single readings always use the KW1281 requests, whatever protocol connected; only
    // hasSingleReading gates them.
    const ValueLoop loop{Kw1281SingleReading,
                         EvSingleReadingValue,
                         {{EvSingleReadingRefused,
                           "Ten kanał pojedyńczego odczytu nie jest obsługiwany przez sterownik!"}},
                         Kw1281Idle};
    const auto refusal = readSamples(d, loop, samples, [&](const PostedEvent& event) {
        // The reading is wrapped in a one-element MeasuredValue so that valuesJson can take it.
        // Every field but the text keeps its default.
        MeasuredValue reading;
        reading.valueText = event.results.singleReading;
        c.out.document()["samples"].push_back(valuesJson(std::span(&reading, 1)));
        c.out.line("Kanał " + std::to_string(channel) + ": " + reading.valueText);
    });
    return refusal ? refused(*refusal) : ExitDone;
}

}  // namespace hd::cli
