// adaptation: reads an adaptation channel, then tests and saves a new value.

#include <optional>
#include <string_view>

#include "tools/cli/command_context.h"
#include "tools/cli/value_rows.h"
#include "tools/cli/value_texts.h"

namespace hd::cli {
namespace {

// Sending a new adaptation value for test or for saving, in one protocol
// family: the request, the unit's two answers and the program's messages.
struct NewValueStep {
    const char* key;  // in the document
    uint16_t request;
    uint8_t acceptedEvent;
    uint8_t refusedEvent;
    const char* acceptedText;
    const char* refusedText;
};

constexpr const char* kTestPassed = "Test nowej wartości adaptacji zakończył się pomyślnie";
constexpr NewValueStep kKw1281Test{
    "testAccepted",
    Kw1281TestAdaptation,
    EvKw1281AdaptationTested,
    EvKw1281AdaptationRefused,
    kTestPassed,
    "Nowa wartość adaptacji nie została zaakceptowana przez sterownik!"};
constexpr NewValueStep kKwp2000Test{"testAccepted",
                                    Kwp2000TestAdaptation,
                                    EvAdaptationTestPassed,
                                    EvAdaptationTestFailed,
                                    kTestPassed,
                                    "Test nowej wartości adaptacji zakończył się niepowodzeniem!"};
constexpr NewValueStep kKw1281Save{"saved",
                                   Kw1281SaveAdaptation,
                                   EvKw1281AdaptationSaved,
                                   EvKw1281AdaptationNotSaved,
                                   "Nowa wartość adaptacji została zapisana przez sterownik!",
                                   "Nowa wartość nie została zapisana przez sterownik!"};
constexpr NewValueStep kKwp2000Save{"saved",
                                    Kwp2000SaveAdaptation,
                                    EvAdaptationSaved,
                                    EvAdaptationNotSaved,
                                    "Zapis nowej wartości adaptacji zakończył się powodzeniem!",
                                    "Nie udało się zapisać nowej wartości adaptacji!"};

// Reads an adaptation channel, then tests and saves a new value as asked.
class AdaptationRun {
public:
    AdaptationRun(CommandContext& c, uint8_t channel)
        : c_(c),
          d_(c.driver),
          channel_(channel),
          inputs_{.adaptationChannel = channel},
          kw1281_(d_.isKw1281()),
          descriptions_(
              RowDescriptions::forAdaptation(d_.identification().partNumber, c.programDir)) {
        c_.out.document()["channel"] = channel;
        c_.out.document()["samples"] = nlohmann::json::array();
        c_.out.line("Numer kanału adaptacji: " + std::to_string(channel));
    }

    ExitStatus run(std::optional<uint16_t> testValue, std::optional<uint16_t> saveValue) {
        d_.request(kw1281_ ? Kw1281ReadAdaptation : Kwp2000StartAdaptation, inputs_);
        const uint8_t first = readChannel();
        if (first == EvNoAdaptation) return refused("Adaptacje nie są dostępne w tym sterowniku!");
        // A KW1281 unit that will not read channel 0 may still store a value there.
        const bool channelRefused = first == EvKw1281ChannelRefused || first == EvChannelRefused;
        if (channelRefused && !(kw1281_ && channel_ == 0 && saveValue))
            return leave(refused("Ten kanał adaptacji nie jest obsługiwany!"));
        if (testValue) {
            if (!sendNewValue(kw1281_ ? kKw1281Test : kKwp2000Test, *testValue))
                return leave(ExitRefused);
            // A KW1281 test repeats, sending the new value each time, until
            // another request ends it; only then may the value change for saving.
            if (kw1281_ && saveValue) {
                d_.request(Kw1281ReadAdaptation, inputs_);
                d_.waitFor({EvKw1281AdaptationValues, EvKw1281ChannelRefused});
            }
        }
        if (saveValue) {
            if (!sendNewValue(kw1281_ ? kKw1281Save : kKwp2000Save, *saveValue))
                return leave(ExitRefused);
            readChannel();  // the session reads the channel again after saving
        }
        return leave(ExitDone);
    }

private:
    // One reading of the channel, shown; the code of the event that answered.
    uint8_t readChannel() {
        const PostedEvent event =
            kw1281_ ? d_.waitFor({EvKw1281AdaptationValues, EvKw1281ChannelRefused})
                    : d_.waitFor({EvAdaptationValues, EvChannelRefused, EvNoAdaptation});
        if (event.code != EvKw1281AdaptationValues && event.code != EvAdaptationValues)
            return event.code;
        const EventResults& r = event.results;
        c_.out.document()["value"] = r.adaptationValue;
        c_.out.document()["samples"].push_back(valuesJson(r.values));
        c_.out.line("Aktualna wartość adaptacji: " + std::to_string(r.adaptationValue));
        showValueRows(c_.out, r.values, channel_, descriptions_, c_.programDir);
        return event.code;
    }

    // False, with the refusal shown, when the unit did not take the value.
    bool sendNewValue(const NewValueStep& step, uint16_t value) {
        inputs_.adaptationNewValue = value;
        d_.request(step.request, inputs_);
        const bool accepted =
            d_.waitFor({step.acceptedEvent, step.refusedEvent}).code == step.acceptedEvent;
        c_.out.document()[step.key] = accepted;
        if (accepted)
            c_.out.line(step.acceptedText);
        else
            Output::error(step.refusedText);
        return accepted;
    }

    ExitStatus leave(ExitStatus status) {
        leaveUnit(d_, kw1281_ ? Kw1281Idle : Kwp2000StopAdaptation);
        return status;
    }

    CommandContext& c_;
    SessionDriver& d_;
    uint8_t channel_;
    RequestInputs inputs_;
    bool kw1281_;
    RowDescriptions descriptions_;
};

}  // namespace

ExitStatus adaptationCommand(CommandContext& c) {
    const uint8_t unit = unitAddress(c);
    const auto channel =
        static_cast<uint8_t>(parseNumber(c.line.arguments.at(1), 0, 255, "kanał adaptacji"));
    const auto newValue = [&](std::string_view option) -> std::optional<uint16_t> {
        const auto text = c.line.option(option);
        if (!text) return std::nullopt;
        return static_cast<uint16_t>(parseNumber(*text, 0, 65535, option));
    };
    const auto testValue = newValue("--test");
    const auto saveValue = newValue("--save");
    connectToUnit(c, unit);
    const AvailabilityFlags& a = c.driver.session().available;
    requireFunction(a.hasAdaptation == 1 || (!c.driver.isKw1281() && a.hasLongAdaptation == 1),
                    "10 - Adaptacje");
    return AdaptationRun(c, channel).run(testValue, saveValue);
}

}  // namespace hd::cli
