#pragma once
// A line chart of one measuring value over the last samples: one series in
// the row's colour over a fixed window of 91 samples, no animation. The value
// axis shows three round figures and widens only when a sample falls outside
// it, so a sample usually moves one point of the series and nothing else.

#include <QChartView>
#include <QColor>

class QLineSeries;
class QValueAxis;

namespace hd {

class ValueChart : public QChartView {
public:
    // The x of the last sample in the window: the screens start again from 0 after it.
    static constexpr int kLastSample = 90;

    ValueChart(const QString& objectName, const QColor& colour, QWidget* parent);

    void addSample(int x, double y);
    void clear();
    // The axis labels' size for the window size.
    void setLabelPixels(int pixels);

    QLineSeries* series() const { return series_; }
    QValueAxis* valueAxis() const { return valueAxis_; }

private:
    void takeIn(double y);
    void setValueRange(double low, double high);

    QLineSeries* series_;
    QValueAxis* sampleAxis_;
    QValueAxis* valueAxis_;
    bool empty_ = true;
};

}  // namespace hd
