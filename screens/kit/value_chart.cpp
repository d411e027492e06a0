#include "screens/kit/value_chart.h"

#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace hd {
namespace {

const QColor kChartBackground(14, 20, 28);
const QColor kPlotBackground(20, 28, 38);
const QColor kGrid(56, 68, 84);
const QColor kAxisText(150, 166, 184);

// Room above and below the values, as a share of their span.
constexpr double kHeadroom = 0.1;
// Labels on the value axis: the lowest, the middle and the highest figure. A
// fourth leaves too little height for each label in a row's chart at some
// window sizes, and the chart then shows every label of the axis as "...".
constexpr int kValueLabels = 3;

// The smallest round step (1, 2 or 5 times a power of ten) not below `step`.
double roundStepFrom(double step) {
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= step) return factor * power;
    return 10.0 * power;
}

// The figures of the axis are whole multiples of the step: as many decimals as it has.
QString labelFormatFor(double step) {
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step))));
    return QStringLiteral("%.%1f").arg(decimals);
}

void styleAxis(QValueAxis& axis) {
    axis.setGridLineColor(kGrid);
    axis.setLinePenColor(kGrid);
    axis.setLabelsColor(kAxisText);
    axis.setMinorGridLineVisible(false);
}

}  // namespace

ValueChart::ValueChart(const QString& objectName, const QColor& colour, QWidget* parent)
    : QChartView(parent),
      series_(new QLineSeries),
      sampleAxis_(new QValueAxis),
      valueAxis_(new QValueAxis) {
    setObjectName(objectName);
    setFrameStyle(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QChart* plot = chart();
    plot->setAnimationOptions(QChart::NoAnimation);
    plot->legend()->hide();
    plot->setBackgroundBrush(kChartBackground);
    plot->setBackgroundRoundness(0);
    plot->setPlotAreaBackgroundBrush(kPlotBackground);
    plot->setPlotAreaBackgroundVisible(true);
    plot->setMargins(QMargins(2, 4, 6, 2));
    // Decimal commas on the value axis, as in the values.
    plot->setLocalizeNumbers(true);
    plot->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    plot->layout()->setContentsMargins(0, 0, 0, 0);

    QPen pen(colour);
    pen.setWidth(2);
    series_->setPen(pen);
    plot->addSeries(series_);

    sampleAxis_->setRange(0, kLastSample);
    sampleAxis_->setTickCount(4);
    sampleAxis_->setLabelsVisible(false);
    styleAxis(*sampleAxis_);
    valueAxis_->setTickCount(kValueLabels);
    setValueRange(0, 1);
    styleAxis(*valueAxis_);
    plot->addAxis(sampleAxis_, Qt::AlignBottom);
    plot->addAxis(valueAxis_, Qt::AlignLeft);
    series_->attachAxis(sampleAxis_);
    series_->attachAxis(valueAxis_);
}

void ValueChart::setLabelPixels(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    valueAxis_->setLabelsFont(font);
}

void ValueChart::addSample(int x, double y) {
    takeIn(y);
    series_->append(x, y);
}

void ValueChart::clear() {
    series_->clear();
    setValueRange(0, 1);
    empty_ = true;
}

void ValueChart::takeIn(double y) {
    if (empty_) {
        const double room = std::max(1.0, std::abs(y) * kHeadroom);
        setValueRange(y - room, y + room);
        empty_ = false;
        return;
    }
    const double low = valueAxis_->min();
    const double high = valueAxis_->max();
    if (y >= low && y <= high) return;
    const double room = (std::max(high, y) - std::min(low, y)) * kHeadroom;
    setValueRange(y < low ? y - room : low, y > high ? y + room : high);
}

// Round figures on the axis; the range only grows by them. The step is
// rounded up, and once more when the start rounded down leaves `high` out.
void ValueChart::setValueRange(double low, double high) {
    double step = roundStepFrom((high - low) / (kValueLabels - 1));
    double from = std::floor(low / step) * step;
    while (from + step * (kValueLabels - 1) < high) {
        step = roundStepFrom(step * 1.5);
        from = std::floor(low / step) * step;
    }
    valueAxis_->setLabelFormat(labelFormatFor(step));
    valueAxis_->setRange(from, from + step * (kValueLabels - 1));
}

}  // namespace hd
