/*
 * Paints the pictures of the resource libraries with QPainter, giving every position and size in
 * 800-wide units multiplied by scale. Backgrounds start from screenGradient (a vertical gradient
 * with a radial light and one-step noise) and add a frame; mainBackground also adds the title, the
 * gauge and a rule. Plain, arrow, close and record buttons share faceBody, faceRadius and
 * drawFaceBody, so their shadow, corner radius and gloss match, and any glyph is painted
 * afterwards on the same body rectangle. Each function paints a new pixmap and keeps no state
 * between calls.
 */
#include "resources/screen_art.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hd::art {
namespace {

// The program's colours.
const QColor kBackgroundTop(27, 36, 48);
const QColor kBackgroundBottom(9, 12, 17);
const QColor kFrameLine(120, 145, 175, 60);
const QColor kAccent(63, 167, 214);
const QColor kTitleText(233, 238, 244);
const QColor kSubtitleText(138, 155, 176);
const QColor kGlyph(240, 245, 250);

// The top and bottom colours of a face's vertical gradient, and its outline colour.
struct ToneColours {
    QColor top;
    QColor bottom;
    QColor border;
};

ToneColours coloursOf(FaceTone tone) {
    switch (tone) {
        case FaceTone::Accent:
            return {{46, 128, 176}, {18, 66, 102}, {110, 184, 226}};
        case FaceTone::Graphite:
            return {{78, 84, 94}, {40, 44, 51}, {118, 126, 138}};
        case FaceTone::Steel:
            break;
    }
    return {{64, 92, 124}, {30, 48, 70}, {104, 136, 172}};
}

// Not a FaceTone, so only recordButton uses it, for a button that is recording.
const ToneColours kRecordingTone{{170, 52, 52}, {98, 24, 24}, {226, 110, 110}};

// Faces and panels start transparent, so whatever lies outside their rounded bodies stays
// see-through.
QPixmap transparentPixmap(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// A line one device pixel wide at every size, two from the largest size on.
qreal lineWidth(double scale) {
    // Floor keeps the width a whole number of pixels, and max keeps it at 1 for scales below 1.
    // For example, 0.5 gives 1 and 1.28 gives 1.
    return std::max(1.0, std::floor(scale));
}

void fillScreenGradient(QPainter& painter, const QRectF& area) {
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, kBackgroundTop);
    gradient.setColorAt(1, kBackgroundBottom);
    painter.fillRect(area, gradient);
    // A soft light from the upper left keeps the large dark areas from looking flat.
    QRadialGradient light(QPointF(area.width() * 0.2, area.height() * 0.02), area.width() * 0.75);
    light.setColorAt(0, QColor(64, 94, 130, 70));
    light.setColorAt(1, Qt::transparent);
    painter.fillRect(area, light);
}

// The screen gradient with a faint noise of one colour step, which hides the
// bands that a dark gradient shows in 8-bit colour.
QPixmap screenGradient(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        fillScreenGradient(painter, QRectF(QPointF(0, 0), size));
    }
    // A fixed seed gives the same noise on every call for a given size.
    uint32_t noise = 0x9E3779B9u;
    for (int y = 0; y < image.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, ++pixel) {
            // This is a linear congruential step. Bits 16 and up, taken mod 3 and minus 1, give
            // -1, 0 or +1, and the same step goes to all three channels, so a channel of 9 becomes
            // 8, 9 or 10 and the hue holds.
            noise = noise * 1664525u + 1013904223u;
            const int step = static_cast<int>((noise >> 16) % 3) - 1;
            const auto shifted = [step](int channel) { return std::clamp(channel + step, 0, 255); };
            *pixel = qRgb(shifted(qRed(*pixel)), shifted(qGreen(*pixel)), shifted(qBlue(*pixel)));
        }
    }
    return QPixmap::fromImage(image);
}

void drawFrame(QPainter& painter, const QRectF& area, double inset, double radius, double scale) {
    painter.setPen(QPen(kFrameLine, lineWidth(scale)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius, radius);
}

// The raised body of a face: a drop shadow, the tone's gradient, a thin border
// and a gloss over the upper half. Returns the body's outline.
QPainterPath drawFaceBody(QPainter& painter, const QRectF& body, qreal radius,
                          const ToneColours& tone, double scale) {
    // The shadow offset is rounded to whole pixels: 2 at scale 1, and 3 at both 1.28 (2.56) and
    // 1.6 (3.2).
    const qreal shadow = std::max(1.0, std::round(2 * scale));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    // The shadow is the body shape moved down and drawn first, so the body covers all of it except
    // its lower edge.
    painter.drawRoundedRect(body.translated(0, shadow), radius, radius);

    QPainterPath outline;
    outline.addRoundedRect(body, radius, radius);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, tone.top);
    fill.setColorAt(1, tone.bottom);
    painter.fillPath(outline, fill);

    // The light fades out towards the middle, without an edge.
    QLinearGradient shine(body.topLeft(), body.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255, 60));
    // The gloss reaches zero at 55% of the height.
    shine.setColorAt(0.55, QColor(255, 255, 255, 0));
    painter.fillPath(outline, shine);
    // A fine inner line along the top edge catches the light.
    painter.setPen(QPen(QColor(255, 255, 255, 70), 1));
    // The line is inset by the radius so it stays on the straight part of the top edge; it is 1
    // pixel wide at every scale.
    painter.drawLine(QPointF(body.left() + radius, body.top() + 1.5),
                     QPointF(body.right() - radius, body.top() + 1.5));

    painter.setPen(QPen(tone.border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    return outline;
}

// The body rectangle of a face of `size`, leaving room for its shadow.
QRectF faceBody(QSize size, double scale) {
    const qreal shadow = std::max(1.0, std::round(2 * scale));
    // The half-pixel offset centres the 1-pixel border on pixels, and the height leaves room for
    // the shadow. For example, 120 x 40 at scale 1.28 gives a 119 x 36 body.
    return QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0 - shadow);
}

qreal faceRadius(const QRectF& body, double scale) {
    // The radius is 20% of the height, held between 5 and 14 times scale. A 36-pixel body at 1.28
    // gets 7.2, while a 134-pixel body gets the cap of 17.92.
    return std::clamp(body.height() * 0.2, 5 * scale, 14 * scale);
}

QPixmap face(QSize size, const ToneColours& tone, double scale) {
    QPixmap pixmap = transparentPixmap(size);
    QPainter painter(&pixmap);
    prepare(painter);
    const QRectF body = faceBody(size, scale);
    drawFaceBody(painter, body, faceRadius(body, scale), tone, scale);
    return pixmap;
}

void drawTitle(QPainter& painter, double scale) {
    QFont title("Arial");
    title.setBold(true);
    // Pixel sizes are truncated: 46 x 1.28 = 58.88 gives 58.
    title.setPixelSize(static_cast<int>(46 * scale));
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1 * scale);
    painter.setFont(title);
    painter.setPen(kTitleText);
    painter.drawText(QPointF(62 * scale, 112 * scale), QStringLiteral("Harmodyne"));

    painter.fillRect(QRectF(64 * scale, 128 * scale, 64 * scale, 3 * scale), kAccent);

    QFont subtitle("Arial");
    subtitle.setPixelSize(static_cast<int>(15 * scale));
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 1.5 * scale);
    painter.setFont(subtitle);
    painter.setPen(kSubtitleText);
    painter.drawText(QPointF(64 * scale, 160 * scale),
                     QStringLiteral("KW1281  \u00B7  KWP2000  \u00B7  CAN TP2.0"));
}

// A quiet instrument dial to the right of the large buttons.
void drawGauge(QPainter& painter, double scale) {
    const QPointF centre(598 * scale, 322 * scale);
    const double radius = 150 * scale;
    const double startDegrees = 225;  // the dial runs clockwise from lower left
    const double sweepDegrees = 270;

    QRadialGradient disc(centre, radius);
    disc.setColorAt(0, QColor(24, 33, 45, 200));
    disc.setColorAt(0.7, QColor(16, 22, 31, 160));
    disc.setColorAt(1, QColor(12, 16, 22, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(centre, radius, radius);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(70, 90, 115, 90), lineWidth(scale)));
    painter.drawEllipse(centre, radius, radius);
    painter.drawEllipse(centre, 96 * scale, 96 * scale);

    constexpr int kTicks = 40;
    for (int tick = 0; tick <= kTicks; ++tick) {
        const bool major = tick % 5 == 0;
        // Tick 0 lies at 225 degrees and tick 40 at -45, with 6.75 degrees between ticks, and
        // every fifth of the 41 ticks is major. The y part is negated because screen y grows
        // downwards.
        const double angle = (startDegrees - sweepDegrees * tick / kTicks) * M_PI / 180;
        const QPointF direction(std::cos(angle), -std::sin(angle));
        const double outer = 136 * scale;
        const double inner = (major ? 118 : 127) * scale;
        painter.setPen(QPen(QColor(120, 142, 168, major ? 150 : 80),
                            (major ? 2 : 1) * lineWidth(scale), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }

    const double arcRadius = 144 * scale;
    const QRectF arcBox(centre.x() - arcRadius, centre.y() - arcRadius, 2 * arcRadius,
                        2 * arcRadius);
    const double shownDegrees = 170;
    // The same arc is drawn twice: first a wide faint stroke as a halo, then a narrow bright one.
    // drawArc takes sixteenths of a degree, and the negative span runs clockwise over 170 of the
    // dial's 270 degrees.
    for (const auto& [width, alpha] : {std::pair{12.0, 30}, std::pair{4.0, 210}}) {
        QColor colour = kAccent;
        colour.setAlpha(alpha);
        painter.setPen(QPen(colour, width * scale, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(arcBox, static_cast<int>(startDegrees * 16),
                        static_cast<int>(-shownDegrees * 16));
    }

    // The needle points where the arc ends, at 225 - 170 = 55 degrees, and starts 18 units behind
    // the centre.
    const double needleAngle = (startDegrees - shownDegrees) * M_PI / 180;
    const QPointF needle(std::cos(needleAngle), -std::sin(needleAngle));
    painter.setPen(
        QPen(QColor(216, 226, 236, 200), 2 * lineWidth(scale), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre - needle * 18 * scale, centre + needle * 112 * scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    // An accent hub with a dark middle covers the needle's root.
    painter.drawEllipse(centre, 7 * scale, 7 * scale);
    painter.setBrush(kBackgroundBottom);
    painter.drawEllipse(centre, 3 * scale, 3 * scale);
}

}  // namespace

QPixmap screenBackground(QSize size, double scale) {
    QPixmap pixmap = screenGradient(size);
    QPainter painter(&pixmap);
    prepare(painter);
    drawFrame(painter, QRectF(QPointF(0, 0), size), 8 * scale, 10 * scale, scale);
    return pixmap;
}

QPixmap mainBackground(QSize size, double scale) {
    // Paints over the finished screen background, so the frame lies under the title and the gauge.
    QPixmap pixmap = screenBackground(size, scale);
    QPainter painter(&pixmap);
    prepare(painter);
    drawTitle(painter, scale);
    drawGauge(painter, scale);
    // A rule above the row of small buttons.
    painter.setPen(QPen(QColor(120, 145, 175, 45), lineWidth(scale)));
    painter.drawLine(QPointF(24 * scale, 505 * scale), QPointF(776 * scale, 505 * scale));
    return pixmap;
}

QPixmap panelBackground(QSize size, double scale) {
    QPixmap pixmap = transparentPixmap(size);
    QPainter painter(&pixmap);
    prepare(painter);
    const QRectF area(QPointF(0, 0), size);
    const double radius = 14 * scale;
    QPainterPath outline;
    outline.addRoundedRect(area, radius, radius);
    // Clipping to the rounded outline keeps the gradient's corners transparent. The frame's radius
    // is 3 less than the outline's, so the frame follows the curve 4 units inside it.
    painter.setClipPath(outline);
    painter.drawPixmap(0, 0, screenGradient(size));
    drawFrame(painter, area, 4 * scale, radius - 3 * scale, scale);
    return pixmap;
}

QPixmap buttonFace(QSize size, FaceTone tone, double scale) {
    return face(size, coloursOf(tone), scale);
}

QPixmap arrowButton(QSize size, bool up, double scale) {
    QPixmap pixmap = buttonFace(size, FaceTone::Steel, scale);
    QPainter painter(&pixmap);
    prepare(painter);
    const QRectF body = faceBody(size, scale);
    // The triangle's half-width is 22% of the body's smaller side, and the tip sits 0.6 of that
    // from the centre, negative for up. So for up the base lies below the centre and the apex
    // above it.
    const double half = std::min(body.width(), body.height()) * 0.22;
    const QPointF centre = body.center();
    const double tip = up ? -half * 0.6 : half * 0.6;
    const QPointF triangle[] = {centre + QPointF(-half, -tip), centre + QPointF(half, -tip),
                                centre + QPointF(0, tip)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGlyph);
    painter.drawPolygon(triangle, 3);
    return pixmap;
}

QPixmap closeButton(QSize size, double scale) {
    QPixmap pixmap = transparentPixmap(size);
    QPainter painter(&pixmap);
    prepare(painter);
    const QRectF body = faceBody(size, scale);
    // The disc is as wide as the body is high and centred across it: a 25 x 25 face at scale 1
    // gives a 22-pixel disc.
    const QRectF disc(body.center().x() - body.height() / 2, body.top(), body.height(),
                      body.height());
    // A radius of half the height turns the rounded rectangle into a circle.
    drawFaceBody(painter, disc, disc.height() / 2, coloursOf(FaceTone::Graphite), scale);
    const double arm = disc.height() * 0.2;
    painter.setPen(QPen(kGlyph, 2 * lineWidth(scale), Qt::SolidLine, Qt::RoundCap));
    const QPointF centre = disc.center();
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    return pixmap;
}

QPixmap recordButton(QSize size, bool recording, double scale) {
    QPixmap pixmap = face(size, recording ? kRecordingTone : coloursOf(FaceTone::Graphite), scale);
    QPainter painter(&pixmap);
    prepare(painter);
    const QRectF body = faceBody(size, scale);
    // The dot sits 0.6 body heights from the left edge, with a radius of 0.2 heights. The glow,
    // twice as wide, is drawn first so the dot lies over it.
    const QPointF centre(body.left() + body.height() * 0.6, body.center().y());
    const double radius = body.height() * 0.2;
    if (recording) {
        QRadialGradient glow(centre, radius * 2);
        glow.setColorAt(0, QColor(255, 120, 120, 160));
        glow.setColorAt(1, Qt::transparent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius * 2, radius * 2);
    }
    painter.setPen(QPen(QColor(0, 0, 0, 120), lineWidth(scale)));
    painter.setBrush(recording ? QColor(255, 72, 72) : QColor(150, 156, 165));
    painter.drawEllipse(centre, radius, radius);
    return pixmap;
}

}  // namespace hd::art
