/*
 * Draws the program's pictures with QPainter into transparent pixmaps. PaintBadge lays a rounded
 * square shaded from light at the top to deep at the bottom, FinPath gives a white fin scaled to
 * that square, and ProgramIcon strokes an accent wave over both. ProductLogo places a 40-pixel
 * icon beside two lines of text.
 */
#include "devicelink/ProductArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Deep(14, 74, 110);
const QColor Light(36, 140, 190);
const QColor Accent(245, 166, 35);

// A fin rising from a wave: the shape of the icon and the logo.
QPainterPath FinPath(const QRectF& r)
{
    QPainterPath fin;
    // Every point is a fraction of the rectangle, so the fin keeps its shape at any icon size.
    fin.moveTo(r.left() + r.width() * 0.18, r.bottom() - r.height() * 0.26);
    fin.cubicTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.52, r.left() + r.width() * 0.52,
                r.top() + r.height() * 0.22, r.left() + r.width() * 0.70, r.top() + r.height() * 0.12);
    fin.cubicTo(r.left() + r.width() * 0.64, r.top() + r.height() * 0.36, r.left() + r.width() * 0.70,
                r.top() + r.height() * 0.56, r.left() + r.width() * 0.84, r.bottom() - r.height() * 0.26);
    fin.closeSubpath();
    return fin;
}

void PaintBadge(QPainter& p, const QRectF& r)
{
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, Light);
    fill.setColorAt(1, Deep);
    const qreal radius = r.height() * 0.18;
    p.setPen(QPen(Deep.darker(130), 1));
    p.setBrush(fill);
    // Insetting by half a pixel puts the 1-pixel outline on the edge pixels rather than half
    // outside the pixmap.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace

QPixmap ProgramIcon(int size)
{
    QPixmap icon(size, size);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size, size);
    PaintBadge(p, r);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(FinPath(r));
    // The wave's pen grows with the icon but never falls below 1.5 pixels: a 16-pixel icon gives
    // 1.5, a 48-pixel one gives 3.
    p.setPen(QPen(Accent, std::max(1.5, size / 16.0), Qt::SolidLine, Qt::RoundCap));
    QPainterPath wave;
    wave.moveTo(r.width() * 0.12, r.height() * 0.80);
    wave.cubicTo(r.width() * 0.35, r.height() * 0.70, r.width() * 0.60, r.height() * 0.90, r.width() * 0.88,
                 r.height() * 0.78);
    // With no brush the open wave curve is only stroked, not filled.
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return icon;
}

QPixmap ProductLogo()
{
    const int w = 150, h = 46;
    QPixmap logo(w, h);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The 40-pixel icon at (2, 3) ends at x 42 and y 43 of the 150 by 46 logo, so the texts
    // starting at x 48 and 49 clear it.
    p.drawPixmap(2, 3, ProgramIcon(40));
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(17);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Deep);
    p.drawText(QRect(48, 4, w - 48, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kestra/Fin"));
    QFont maker(QStringLiteral("Liberation Sans"));
    maker.setPixelSize(11);
    p.setFont(maker);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRect(49, 25, w - 49, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Oru Products, Inc."));
    return logo;
}
