// The value axis of a live-data chart: the labels of the ranges that
// measuring values take stay readable, none elided to "...", in the chart of
// the 4-field block screen at each of the three window sizes.

#include "screens/kit/value_chart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QValueAxis>

namespace hd {
namespace {

// The chart of a block screen's row and its label size: 460 x 104 with 7-point
// labels in the 800 x 600 design, scaled by 1.28 and 1.6.
struct ChartSize {
    int width, height, labelPixels;
};
constexpr ChartSize kChartSizes[] = {{460, 104, 9}, {588, 133, 11}, {736, 166, 15}};

TEST(ValueChartAxis, LabelsOfTypicalRangesAreNotElided) {
    const struct {
        const char* what;
        std::vector<double> samples;
    } cases[] = {
        {"idle speed", {772, 760, 880}},
        {"speed when revving", {780, 2450, 6320, 800}},
        {"coolant warming up", {18, 22, 64.5, 91}},
        {"lambda control", {4.7, -10, 10}},
        {"supply voltage", {13.65, 14.1, 11.8}},
        {"injection time", {2.04, 2.38}},
        {"air mass", {0.003, 0.007}},
        {"intake pressure", {1010, 1013, 1004}},
        {"distance", {104250, 104251}},
        {"outside temperature", {-40, 35.5}},
        {"fuel used", {1.25e6, 0}},
    };
    for (const ChartSize size : kChartSizes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(size.width) + " wide, " + c.what);
            ValueChart chart(QStringLiteral("Wykres"), Qt::red, nullptr);
            chart.resize(size.width, size.height);
            chart.setLabelPixels(size.labelPixels);
            chart.show();
            for (size_t x = 0; x < c.samples.size(); ++x)
                chart.addSample(static_cast<int>(x), c.samples[x]);
            QApplication::processEvents();
            chart.grab();  // lays the chart out as it is drawn
            EXPECT_FALSE(chart.valueAxis()->labelsTruncated())
                << chart.valueAxis()->min() << " to " << chart.valueAxis()->max() << " in "
                << chart.valueAxis()->tickCount() << " labels";
        }
    }
}

}  // namespace
}  // namespace hd
