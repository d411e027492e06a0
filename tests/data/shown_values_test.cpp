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

}  // namespace
}  // namespace hd
