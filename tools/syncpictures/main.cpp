// Draws the synchronization pictures of the member grid and of the channel:
//   Insync.bmp / InSync.bmp  member in sync (green disc, check mark)
//   FacSync.bmp              member with factory settings (amber disc, "F")
//   OutSync.bmp              member out of sync or unknown (red disc, cross)
//   LgInSnc.bmp / LgOutSnc.bmp  the channel, large: in sync / not in sync
// Usage: syncpictures <output folder>
//
// Bitmaps carry no transparency: each picture is drawn on the background it is shown on (the
// grid's white cells, the window's face colour for the channel picture).

#include "platform/wholefile/WholeFile.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

const QColor Green(46, 160, 67);
const QColor Amber(232, 150, 20);
const QColor Red(205, 45, 45);
const QColor CellBackground(255, 255, 255);
const QColor WindowFace(239, 239, 239);

using Symbol = std::function<void(QPainter&, const QRectF&)>;

void Disc(QPainter& p, const QRectF& r, const QColor& color)
{
    QRadialGradient shade(r.center() - QPointF(r.width() * 0.18, r.height() * 0.22), r.width() * 0.75);
    shade.setColorAt(0, color.lighter(135));
    shade.setColorAt(1, color.darker(115));
    p.setPen(QPen(color.darker(150), std::max(1.0, r.width() / 18.0)));
    p.setBrush(shade);
    p.drawEllipse(r);
}

void Check(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left() + r.width() * 0.27, r.top() + r.height() * 0.52);
    path.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.69);
    path.lineTo(r.left() + r.width() * 0.74, r.top() + r.height() * 0.33);
    p.setPen(QPen(Qt::white, r.width() * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Cross(QPainter& p, const QRectF& r)
{
    const qreal a = 0.32, b = 0.68;
    p.setPen(QPen(Qt::white, r.width() * 0.14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + r.width() * a, r.top() + r.height() * a),
               QPointF(r.left() + r.width() * b, r.top() + r.height() * b));
    p.drawLine(QPointF(r.left() + r.width() * b, r.top() + r.height() * a),
               QPointF(r.left() + r.width() * a, r.top() + r.height() * b));
}

void Factory(QPainter& p, const QRectF& r)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(static_cast<int>(r.height() * 0.62));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r.adjusted(0, -r.height() * 0.02, 0, 0), Qt::AlignCenter, QStringLiteral("F"));
}

QImage Member(const QColor& color, const Symbol& symbol)
{
    QImage image(18, 18, QImage::Format_RGB32);
    image.fill(CellBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(1.5, 1.5, 15, 15);
    Disc(p, r, color);
    symbol(p, r);
    return image;
}

// The channel picture: a stack of three units under a large state disc.
QImage Channel(const QColor& color, const Symbol& symbol)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(WindowFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        const QRectF unit(3 + i * 5, 6 + i * 6, 26, 9);
        QLinearGradient face(unit.topLeft(), unit.bottomLeft());
        face.setColorAt(0, QColor(120, 132, 148));
        face.setColorAt(1, QColor(70, 80, 96));
        p.setPen(QPen(QColor(40, 46, 56), 1));
        p.setBrush(face);
        p.drawRoundedRect(unit, 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(color.lighter(120));
        p.drawEllipse(QPointF(unit.right() - 4, unit.center().y()), 1.6, 1.6);
    }
    const QRectF disc(20, 20, 26, 26);
    p.setPen(QPen(WindowFace, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(-1, -1, 1, 1));
    Disc(p, disc, color);
    symbol(p, disc);
    return image;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A file-size limit fails the write that passes it (EFBIG), which is reported as a full disk
    // is; the signal would kill the program instead.
    std::signal(SIGXFSZ, SIG_IGN);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: syncpictures <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const struct {
        const char* name;
        QImage image;
    } pictures[] = {
        {"Insync.bmp", Member(Green, Check)},
        {"InSync.bmp", Member(Green, Check)},
        {"FacSync.bmp", Member(Amber, Factory)},
        {"OutSync.bmp", Member(Red, Cross)},
        {"LgInSnc.bmp", Channel(Green, Check)},
        {"LgOutSnc.bmp", Channel(Red, Cross)},
    };
    // Each picture replaces the old one whole, or leaves it as it was.
    for (const auto& picture : pictures) {
        const QString path = out.filePath(QString::fromLatin1(picture.name));
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.image.save(&buffer, "BMP")) {
            std::fprintf(stderr, "cannot draw %s\n", qPrintable(path));
            return 1;
        }
        WholeFile file(path);
        if (!file.open() || !file.write(bmp) || !file.commit()) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
