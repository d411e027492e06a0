/*
 * Lays out and paints the fault report onto any paint device. Canvas turns design units, pixels at
 * 96 dpi, into device pixels. PrintoutLayout word-wraps the fault lines at the band width and
 * splits the rows into pages sized to the space between the header band and the footer. drawPage
 * paints the fixed header parts, that page's rows and the numbered footer, and printPrintout runs
 * it for each page in turn.
 */
#include "report/printout_layout.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <array>

#include "report_file/report_file.h"

namespace hd {
namespace {

// The design, in pixels at 96 dpi, on the page inside the margins (718 wide
// on A4).
constexpr double kDesignDpi = 96;
// Left and right inset of every band, frame and fault row from the edge of the printable area.
constexpr double kBandIndent = 5;
// Height of the whole page header; fault rows start kMemoGap below it, at 468.
constexpr double kHeaderBandHeight = 460;
constexpr double kBannerHeight = 92;
// The version line sits just under the 92-high banner, from 96 to 120.
constexpr double kVersionTop = 96;
constexpr double kVersionHeight = 24;
// Workshop frame from 124 to 256 and vehicle frame from 264 to 452, both inside the 460-high
// header band.
constexpr double kWorkshopTop = 124;
constexpr double kWorkshopHeight = 132;
constexpr double kVehicleTop = 264;
constexpr double kVehicleHeight = 188;
// Seven rows of 25, starting 7 below the frame top, end at 7 + 175 = 182 within the 188-high
// frame.
constexpr double kVehicleRowHeight = 25;
constexpr double kFrameInset = 10;
constexpr double kHeaderLineHeight = 24;
// Caption column, then a narrow column holding only the colon; values start after both.
constexpr double kCaptionWidth = 180;
constexpr double kColonWidth = 14;
constexpr double kFooterHeight = 30;
constexpr double kMemoGap = 8;  // between the header band and the first row
constexpr double kFramePen = 2;

const QColor kBannerDark(17, 45, 84);
const QColor kBannerLight(40, 110, 170);
const QColor kBannerAccent(63, 167, 214);
const QColor kBannerSubtitle(214, 230, 243);

// The order must match PrintoutFields::values(), which drawVehicle pairs with these index by
// index.
const std::array<QString, 7> kVehicleCaptions{QStringLiteral("Data badania"),
                                              QStringLiteral("Marka pojazdu"),
                                              QStringLiteral("Numer rejestracyjny"),
                                              QStringLiteral("Przebieg (km)"),
                                              QStringLiteral("Sterownik"),
                                              QStringLiteral("WSC"),
                                              QStringLiteral("Kodowanie")};
const QString kVersion = QStringLiteral("wersja 6.0");
const QString kBannerName = QStringLiteral("Harmodyne");
const QString kBannerSubtitleText = QStringLiteral("diagnostyka samochodów");

// Design units to the device's pixels.
class Canvas {
public:
    // Scale factors come from the device's logical dpi, and width and height are the device size
    // converted back into design units. For example, a 600 dpi printer gives a factor of 6.25, so
    // a printable width of 4488 pixels is 718 design units.
    explicit Canvas(const QPaintDevice& device)
        : sx_(device.logicalDpiX() / kDesignDpi),
          sy_(device.logicalDpiY() / kDesignDpi),
          dpiY_(device.logicalDpiY()),
          width_(device.width() / sx_),
          height_(device.height() / sy_) {}

    double width() const { return width_; }
    double height() const { return height_; }
    double x(double design) const { return design * sx_; }
    double y(double design) const { return design * sy_; }
    QRectF rect(double left, double top, double width, double height) const {
        return {x(left), y(top), x(width), y(height)};
    }
    // Converts points to pixels through the vertical dpi, with a minimum of 1. For example, 11 pt
    // at 600 dpi is round(91.67) = 92 pixels.
    QFont font(const QString& family, int points, bool bold = false, bool italic = false) const {
        QFont font(family);
        font.setPixelSize(std::max(1, qRound(points * dpiY_ / 72.0)));
        font.setBold(bold);
        font.setItalic(italic);
        return font;
    }
    // Pen width scales with the vertical factor only; a 2-unit frame is 12.5 pixels at 600 dpi.
    QPen pen(double width) const { return QPen(Qt::black, y(width)); }

private:
    double sx_;
    double sy_;
    double dpiY_;
    double width_;
    double height_;
};

// Pagination and drawing both take the fault font from here, so the row heights measured when
// paging match those drawn.
QFont memoFont(const Canvas& canvas) {
    return canvas.font(QStringLiteral("Arial"), 11, false, true);
}

// Top of the fault rows in design units: 460 + 8 = 468.
double memoTop() {
    return kHeaderBandHeight + kMemoGap;
}

// A text in one line of `box`, cut with an ellipsis where it is too long.
void drawFitted(QPainter& painter, const QRectF& box, int flags, const QString& text) {
    // Measured with the device's metrics, so the cut matches what the printer draws rather than
    // the screen.
    const QString shown = QFontMetricsF(painter.font(), painter.device())
                              .elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, flags | Qt::TextSingleLine, shown);
}

// The rows that one fault line takes at the memo's width.
void wrapLine(const QString& line, const QFont& font, const QPaintDevice& device, double width,
              QStringList& rows) {
    // Laid out on the device, so break positions follow its font metrics.
    QTextLayout layout(line, font, &device);
    QTextOption option;
    // Breaks at word boundaries where it can, and inside a word too long for the width rather than
    // running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const qsizetype before = rows.size();
    // Each created line takes the next stretch of text; createLine returns an invalid line once
    // the text is used up.
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        rows.push_back(line.mid(row.textStart(), row.textLength()));
    }
    layout.endLayout();
    // An empty fault line yields no text line, so an empty row is added to keep the blank line in
    // the printout.
    if (rows.size() == before) rows.push_back({});
}

void drawBanner(QPainter& painter, const Canvas& canvas) {
    // The banner spans the band width and the top 92 design units; the gradient runs from left to
    // right across it.
    const QRectF band =
        canvas.rect(kBandIndent, 0, canvas.width() - 2 * kBandIndent, kBannerHeight);
    QLinearGradient fade(band.topLeft(), band.topRight());
    fade.setColorAt(0, kBannerDark);
    fade.setColorAt(1, kBannerLight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawRoundedRect(band, canvas.x(8), canvas.y(8));
    // A short accent stripe 24 in from the left and 18 up from the bottom edge, 90 by 4.
    painter.fillRect(
        QRectF(band.left() + canvas.x(24), band.bottom() - canvas.y(18), canvas.x(90), canvas.y(4)),
        kBannerAccent);
    // Clears the brush so the rectangles drawn later in drawWorkshop and drawVehicle are outlined,
    // not filled with the gradient.
    painter.setBrush(Qt::NoBrush);

    // The text area leaves 24 on each side and 10 off the bottom, which lifts its vertical centre
    // above the stripe; the name goes left and the subtitle right in the same rectangle.
    const QRectF text = band.adjusted(canvas.x(24), 0, -canvas.x(24), -canvas.y(10));
    painter.setPen(Qt::white);
    painter.setFont(canvas.font(QStringLiteral("Arial"), 30, true));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, kBannerName);
    painter.setPen(kBannerSubtitle);
    painter.setFont(canvas.font(QStringLiteral("Arial"), 13, false, true));
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, kBannerSubtitleText);
}

void drawWorkshop(QPainter& painter, const Canvas& canvas, const PrintoutFields& fields) {
    const double frameWidth = canvas.width() - 2 * kBandIndent;
    painter.setPen(canvas.pen(kFramePen));
    painter.drawRect(canvas.rect(kBandIndent, kWorkshopTop, frameWidth, kWorkshopHeight));
    const double left = kBandIndent + kFrameInset;
    const double width = frameWidth - 2 * kFrameInset;
    painter.setFont(canvas.font(QStringLiteral("Arial"), 12));
    drawFitted(painter, canvas.rect(left, kWorkshopTop + 6, width, 20),
               Qt::AlignLeft | Qt::AlignVCenter, kWorkshopCaption);
    painter.setFont(canvas.font(QStringLiteral("Times New Roman"), 14, true, true));
    const std::array lines{&fields.LFirma1, &fields.LFirma2, &fields.LFirma3, &fields.LFirma4};
    for (size_t i = 0; i < lines.size(); ++i) {
        // Header lines sit 30, 54, 78 and 102 below the frame top, each 24 high, ending at 126 of
        // the 132-high frame.
        const double top = kWorkshopTop + 30 + static_cast<double>(i) * kHeaderLineHeight;
        drawFitted(painter, canvas.rect(left, top, width, kHeaderLineHeight), Qt::AlignCenter,
                   *lines[i]);
    }
}

void drawVehicle(QPainter& painter, const Canvas& canvas, const PrintoutFields& fields) {
    const double frameWidth = canvas.width() - 2 * kBandIndent;
    painter.setPen(canvas.pen(kFramePen));
    painter.drawRect(canvas.rect(kBandIndent, kVehicleTop, frameWidth, kVehicleHeight));
    // Captions start 4 inside the frame inset, at 19. Values start after the 180 caption column
    // and the 14 colon column, at 213, and run to the frame's inner right edge, 490 wide on A4.
    const double captionLeft = kBandIndent + kFrameInset + 4;
    const double valueLeft = captionLeft + kCaptionWidth + kColonWidth;
    const double valueWidth = kBandIndent + frameWidth - kFrameInset - valueLeft;
    const QFont caption = canvas.font(QStringLiteral("Arial"), 11);
    const QFont value = canvas.font(QStringLiteral("Arial"), 11, true);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    const std::array<QString, 7> values = fields.values();
    for (size_t i = 0; i < values.size(); ++i) {
        const double top = kVehicleTop + 7 + static_cast<double>(i) * kVehicleRowHeight;
        painter.setFont(caption);
        drawFitted(painter, canvas.rect(captionLeft, top, kCaptionWidth, kVehicleRowHeight), flags,
                   kVehicleCaptions[i]);
        // The colon is drawn unfitted in the caption font, so it stays at the same place on every
        // row.
        painter.drawText(
            canvas.rect(captionLeft + kCaptionWidth, top, kColonWidth, kVehicleRowHeight), flags,
            QStringLiteral(":"));
        painter.setFont(value);
        drawFitted(painter, canvas.rect(valueLeft, top, valueWidth, kVehicleRowHeight), flags,
                   values[i]);
    }
}

void drawFooter(QPainter& painter, const Canvas& canvas, int page) {
    // The footer takes the last 30 design units of the page; two rules mark its top and bottom,
    // each 1 unit in.
    const double top = canvas.height() - kFooterHeight;
    const double right = canvas.width() - kBandIndent;
    painter.setPen(canvas.pen(1));
    painter.drawLine(QPointF(canvas.x(kBandIndent), canvas.y(top + 1)),
                     QPointF(canvas.x(right), canvas.y(top + 1)));
    painter.drawLine(QPointF(canvas.x(kBandIndent), canvas.y(canvas.height() - 1)),
                     QPointF(canvas.x(right), canvas.y(canvas.height() - 1)));
    painter.setFont(canvas.font(QStringLiteral("Arial"), 8));
    const QRectF text =
        canvas.rect(kBandIndent + 4, top + 2, right - kBandIndent - 8, kFooterHeight - 4);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, kFooterText);
    // Pages are indexed from 0, so the footer shows page + 1.
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Strona %1").arg(page + 1));
}

}  // namespace

void PrintoutFields::setHeaderLines(const std::array<QString, 4>& lines) {
    LFirma1 = lines[0];
    LFirma2 = lines[1];
    LFirma3 = lines[2];
    LFirma4 = lines[3];
}

void PrintoutFields::setReport(const ReportContent& content) {
    // Report strings are UTF-8, and fromStdString decodes them as such.
    const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
    LData = text(content.date);
    LMarka = text(content.make);
    LRejestracja = text(content.registration);
    LPrzebieg = text(content.mileage);
    LSterownik = text(content.unit);
    LWsc = text(content.workshopCode);
    LKodowanie = text(content.coding);
    // Cleared first so the fault lines never add to those of an earlier report.
    MKody.clear();
    for (const std::string& line : content.faultLines)
        MKody.push_back(text(line));
}

QPageLayout reportPageLayout() {
    // A4 less 10 mm on each side leaves 190 by 277 mm, which is about 718 by 1047 design units.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// Keeps references to the fields and the device, so both must outlive the layout; printPrintout
// builds it as a local for exactly one print.
PrintoutLayout::PrintoutLayout(const PrintoutFields& fields, const QPaintDevice& device)
    : fields_(fields), device_(device) {
    const Canvas canvas(device);
    const QFont font = memoFont(canvas);
    // Blank lines at the end print nothing; they must not start a page of their own.
    qsizetype lineCount = fields.MKody.size();
    while (lineCount > 0 && fields.MKody[lineCount - 1].trimmed().isEmpty())
        --lineCount;
    QStringList rows;
    // Rows wrap at the band width in device pixels, the same width drawPage uses from the left
    // indent.
    const double width = canvas.x(canvas.width() - 2 * kBandIndent);
    for (qsizetype i = 0; i < lineCount; ++i)
        wrapLine(fields.MKody[i], font, device, width, rows);

    // Rows per page is the floor of the fault space over the line spacing, at least 1. For
    // example, 1047 - 30 - 468 = 549 design units is 3431.25 pixels at 600 dpi, and with a spacing
    // of 106 pixels 32 rows fit.
    const double rowHeight = QFontMetricsF(font, &device).lineSpacing();
    const double space = canvas.y(canvas.height() - kFooterHeight - memoTop());
    const auto perPage = static_cast<qsizetype>(std::max(1.0, std::floor(space / rowHeight)));
    for (qsizetype first = 0; first < rows.size(); first += perPage)
        pages_.push_back(rows.mid(first, perPage));
    // With no rows, one empty page still carries the header and footer.
    if (pages_.empty()) pages_.emplace_back();
}

void PrintoutLayout::drawPage(QPainter& painter, int page) const {
    const Canvas canvas(device_);
    // save and restore hand the painter back to the caller unchanged, since each page sets the
    // render hint, pen, brush and font.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawBanner(painter, canvas);
    painter.setPen(Qt::black);
    painter.setFont(canvas.font(QStringLiteral("Comic Sans MS"), 12));
    painter.drawText(canvas.rect(0, kVersionTop, canvas.width(), kVersionHeight), Qt::AlignCenter,
                     kVersion);
    drawWorkshop(painter, canvas, fields_);
    drawVehicle(painter, canvas, fields_);

    const QFont font = memoFont(canvas);
    const QFontMetricsF metrics(font, &device_);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText at a point takes a baseline, so the first row starts at the memo top plus the
    // ascent.
    double baseline = canvas.y(memoTop()) + metrics.ascent();
    for (const QString& row : rows(page)) {
        painter.drawText(QPointF(canvas.x(kBandIndent), baseline), row);
        baseline += metrics.lineSpacing();
    }
    drawFooter(painter, canvas, page);
    painter.restore();
}

bool printPrintout(const PrintoutFields& fields, QPagedPaintDevice& device) {
    const PrintoutLayout layout(fields, device);
    QPainter painter;
    // When the device refuses the painter nothing is drawn and the caller gets false.
    if (!painter.begin(&device)) return false;
    for (int page = 0; page < layout.pageCount(); ++page) {
        // newPage is called only between pages, because begin already opens the first one; calling
        // it earlier would leave a blank first sheet.
        if (page > 0) device.newPage();
        layout.drawPage(painter, page);
    }
    // end() reports whether the output finished, for example whether a file was written.
    return painter.end();
}

}  // namespace hd
