// Which shown value texts the live-data charts take as numbers.

#include "data/shown_values.h"

#include <gtest/gtest.h>

namespace hd {
namespace {

TEST(ShownNumber, DigitsWithAtMostOneCommaAndALeadingMinus) {
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {{"21", 21.0}, {"21,5", 21.5},   {"-3,25", -3.25}, {",5", 0.5}, {"5,", 5.0},
                 {"-", {}},    {"", {}},         {",", {}},        {"-,", {}},  {"1,2,3", {}},
                 {"21.5", {}}, {"1e3", {}},      {"+4", {}},       {" 4", {}},  {"4 ", {}},
                 {"--4", {}},  {"Wyłączone", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(shownNumber(c.text), c.number) << '"' << c.text << '"';
}

// A bit pattern reads like a number but is charted as the text it is; the
// other values chart by their shown text as before.
TEST(ChartedNumber, NothingForTheBitPatternTypes) {
    const struct {
        uint8_t type, a, b;
        std::optional<double> number;
    } cases[] = {{16, 255, 111, {}},  {136, 255, 1, {}},   {161, 3, 0, {}},
                 {1, 20, 200, 800.0}, {56, 9, 14, 2318.0}, {10, 5, 1, {}}};
    for (const auto& c : cases) {
        MeasuredValue value;
        value.type = c.type;
        value.raw = {c.a, c.b};
        value.rawLength = 2;
        formatMeasuredValue(value);
        EXPECT_EQ(chartedNumber(value, withDecimalComma(value.valueText)), c.number)
            << "type " << int(c.type) << " \"" << value.valueText << '"';
    }
}

}  // namespace
}  // namespace hd
