/*
 * Draws one measured value as a line over sample numbers, in a dark chart. addSample widens the
 * value range through takeIn before appending the point, so the range only grows while samples
 * arrive. clear empties the line and marks the chart empty, so the next sample sets a fresh range
 * around itself.
 */
#include "screens/value_chart.h"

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

// Both axes share these colours for grid, axis line and labels, and neither shows minor grid
// lines.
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

    // The sample axis keeps a fixed range with hidden labels, so a sample past kLastSample lies
    // outside the shown range.
    sampleAxis_->setRange(0, kLastSample);
    sampleAxis_->setTickCount(4);
    sampleAxis_->setLabelsVisible(false);
    styleAxis(*sampleAxis_);
    valueAxis_->setTickCount(3);
    valueAxis_->setLabelFormat(QStringLiteral("%.4g"));
    // This is the range shown before the first sample; clear sets it back.
    valueAxis_->setRange(0, 1);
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
    valueAxis_->setRange(0, 1);
    empty_ = true;
}

// A sample taken while empty_ is set (clear sets it) centres the range on itself, with at least 1
// above and below: 12.5 gives 11.25 to 13.75, and 0 gives -1 to 1. Later, a sample outside the
// range moves only the side it crossed, by a tenth of the new span: a range of 10 to 20 and y = 25
// give 10 to 26.5, before nice numbers round it.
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

void ValueChart::setValueRange(double low, double high) {
    valueAxis_->setRange(low, high);
    // Round figures on the axis; the range only grows by it.
    valueAxis_->applyNiceNumbers();
}

}  // namespace hd
