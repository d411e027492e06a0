// output-tests: steps through the sequential output test of a unit, or runs
// the selective test of one element.

#include <charconv>

#include "data/fault_texts.h"
#include "tools/cli/command_context.h"
#include "tools/cli/value_texts.h"

namespace hd::cli {
namespace {

// A unit that never ends its sequence is left after this many elements.
constexpr int kMaxElements = 200;

// --element H,L: the element number 256·H + L.
uint32_t selectedElement(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        throw usageError("Nieprawidłowy element: " + std::string(text) + " (H,L)");
    return 256 * parseNumber(text.substr(0, comma), 0, 255, "element H") +
           parseNumber(text.substr(comma + 1), 0, 255, "element L");
}

class OutputTestRun {
public:
    explicit OutputTestRun(CommandContext& c) : c_(c), d_(c.driver) {
        c_.out.document()["elements"] = nlohmann::json::array();
    }

    ExitStatus kw1281() {
        for (int step = 0; step < kMaxElements; ++step) {
            d_.request(Kw1281OutputTest);
            const PostedEvent event = d_.waitFor({EvKw1281TestElement, EvKw1281TestsFinished,
                                                  EvKw1281TestsEnded, EvKw1281TestFailed});
            switch (event.code) {
                case EvKw1281TestElement:
                    if (!addElement(event.results.outputTestElement, OutputTestScreen::Kw1281))
                        return leave(Kw1281Idle);
                    break;
                case EvKw1281TestsFinished:
                    c_.out.line("Test elementów został zakończony!");
                    return leave(Kw1281Idle);
                case EvKw1281TestsEnded:
                    // The unit has ended the communication as well.
                    c_.out.line(
                        "Test elementów oraz komunikacja ze sterownikiem zostały zakończone!");
                    d_.endSession();
                    return ExitDone;
                default:
                    leave(Kw1281Idle);
                    return refused("Wystąpił błąd podczas testu elementów!");
            }
        }
        return leave(Kw1281Idle);
    }

    // Start, then for each element: execute it, read its values, step to the next.
    ExitStatus kwp2000Sequential() {
        d_.request(Kwp2000StartOutputTests);
        for (int step = 0; step < kMaxElements; ++step) {
            // A unit that will not step on leaves the session idle; before the
            // first step an idle keep-alive may still be on its way.
            const PostedEvent reported = step == 0
                                             ? d_.waitFor({EvOutputTestElement, EvNoOutputTests,
                                                           EvOutputTestFailed, EvAcknowledged})
                                             : d_.waitFor({EvOutputTestElement, EvOutputTestFailed,
                                                           EvAcknowledged, EvLinkAlive});
            if (reported.code != EvOutputTestElement) return ended(reported.code);
            if (!addElement(reported.results.outputTestElement, OutputTestScreen::Kwp2000))
                return leave(Kwp2000StopOutputTests);
            d_.request(Kwp2000NextOutputTest);
            const PostedEvent values =
                d_.waitFor({EvOutputTestValues, EvOutputTestFailed, EvAcknowledged});
            if (values.code != EvOutputTestValues) return ended(values.code);
            addValues(values.results.values);
            d_.request(Kwp2000AdvanceOutputTest);
        }
        return leave(Kwp2000StopOutputTests);
    }

    // The chosen element is started and executed at once; one reading of its
    // values, then it is stopped.
    ExitStatus kwp2000Selective(uint32_t element) {
        addElement(element, OutputTestScreen::Kwp2000);
        d_.request(Kwp2000StartOutputTests, {.outputTestElement = element});
        const PostedEvent values =
            d_.waitFor({EvOutputTestValues, EvNoOutputTests, EvOutputTestFailed, EvAcknowledged});
        if (values.code != EvOutputTestValues) return ended(values.code);
        addValues(values.results.values);
        d_.request(Kwp2000AdvanceOutputTest);
        d_.waitIdle();
        return leave(Kwp2000StopOutputTests);
    }

private:
    // False for the element that ends the sequence.
    bool addElement(uint32_t element, OutputTestScreen screen) {
        const bool end = endsOutputTests(element);
        const std::string name =
            end ? "Koniec"
                : testedElementName(element, screen, d_.session().obdCodeFormat == 1,
                                    c_.programDir);
        c_.out.document()["elements"].push_back(
            {{"element", element}, {"name", name}, {"values", nlohmann::json::array()}});
        c_.out.line("Testowany element: " + name);
        return !end;
    }

    void addValues(const std::vector<MeasuredValue>& values) {
        c_.out.document()["elements"].back()["values"] = valuesJson(values);
        for (const MeasuredValue& value : values)
            c_.out.line("  " + valueLine(value.name, value, c_.programDir));
    }

    // A KWP2000 test that ended by an event other than the next element or values.
    ExitStatus ended(uint8_t code) {
        leave(Kwp2000StopOutputTests);
        if (code == EvNoOutputTests)
            return refused("Testy wykonawcze elementów nie są dostępne w tym sterowniku");
        if (code == EvOutputTestFailed) return refused("Wystąpił błąd podczas testu elementów!");
        return ExitDone;  // nothing more to test, or the unit would not step on
    }

    ExitStatus leave(uint16_t stopRequest) {
        leaveUnit(d_, stopRequest);
        return ExitDone;
    }

    CommandContext& c_;
    SessionDriver& d_;
};

}  // namespace

ExitStatus outputTestsCommand(CommandContext& c) {
    const uint8_t unit = unitAddress(c);
    const auto elementText = c.line.option("--element");
    const bool elementChosen = elementText.has_value();
    const uint32_t element = elementChosen ? selectedElement(*elementText) : 0;
    connectToUnit(c, unit);
    const AvailabilityFlags& a = c.driver.session().available;
    const bool sequential = a.hasOutputTests == 1;
    const bool selective = !c.driver.isKw1281() && !sequential && a.hasSelectiveOutputTests == 1;
    requireFunction(sequential || selective, "03 - Testy elementów");
    if (elementChosen && !selective)
        throw usageError(
            "Ten sterownik ma sekwencyjny test elementów; --element dotyczy testów "
            "wybranego elementu");
    if (selective && !elementChosen)
        throw usageError("Ten sterownik testuje wybrany element: podaj --element H,L");

    OutputTestRun run(c);
    if (c.driver.isKw1281()) return run.kw1281();
    return selective ? run.kwp2000Selective(element) : run.kwp2000Sequential();
}

}  // namespace hd::cli
