#include "ui/Icons.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace corvane::Icons {

namespace {

// Every icon is drawn on a 16 x 16 grid and scaled to the size asked for.
constexpr double Grid = 16.0;
using Drawing = std::function<void(QPainter&)>;

const QColor TitleBlue(58, 110, 165);
const QColor FolderYellow(255, 214, 64);
const QColor FolderShade(214, 160, 24);

QPixmap render(const Drawing& draw, int size, double ratio)
{
    QPixmap pixmap(static_cast<int>(size * ratio), static_cast<int>(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / Grid, size / Grid);
    draw(painter);
    return pixmap;
}

QIcon drawnIcon(const Drawing& draw)
{
    QIcon icon;
    for (const int size : { 16, 24, 32, 48, 64 })
        for (const double ratio : { 1.0, 2.0 })
            icon.addPixmap(render(draw, size, ratio));
    return icon;
}

QPen outline(const QColor& colour = Qt::black, double width = 0.8)
{
    return { colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin };
}

void drawTriangle(QPainter& painter, bool pointingRight)
{
    const QPolygonF shape = pointingRight ? QPolygonF { { 5, 3 }, { 11.5, 8 }, { 5, 13 } }
                                          : QPolygonF { { 11, 3 }, { 4.5, 8 }, { 11, 13 } };
    // A mid blue with a dark edge: it reads on a light button face and on a
    // dark one alike, where a black triangle would vanish.
    painter.setPen(outline(QColor(16, 48, 96)));
    painter.setBrush(QColor(48, 128, 220));
    painter.drawPolygon(shape);
}

void drawFolder(QPainter& painter, const QRectF& box)
{
    // Back of the folder with its tab, then the open front flap leaning forward.
    const double l = box.left();
    const double t = box.top();
    const double w = box.width();
    const double h = box.height();
    const QPolygonF back { { l, t + h * 0.1 }, { l + w * 0.38, t + h * 0.1 }, { l + w * 0.48, t + h * 0.25 },
        { l + w * 0.86, t + h * 0.25 }, { l + w * 0.86, t + h }, { l, t + h } };
    const QPolygonF front { { l + w * 0.18, t + h * 0.45 }, { l + w, t + h * 0.45 }, { l + w * 0.84, t + h },
        { l, t + h } };
    painter.setPen(outline());
    painter.setBrush(FolderShade);
    painter.drawPolygon(back);
    painter.setBrush(FolderYellow);
    painter.drawPolygon(front);
}

void drawQuestionMark(QPainter& painter)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(15);
    QPainterPath mark;
    mark.addText(0, 0, font, QStringLiteral("?"));
    const QRectF bounds = mark.boundingRect();
    mark.translate(8 - bounds.center().x(), 8 - bounds.center().y());
    painter.setPen(outline(Qt::black, 1.0));
    painter.setBrush(QColor(255, 230, 0));
    painter.drawPath(mark);
}

void drawGlobe(QPainter& painter, const QPointF& centre, double radius)
{
    painter.setPen(outline(QColor(20, 60, 140), 0.7));
    painter.setBrush(QColor(90, 160, 235));
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius * 0.45, radius);
    painter.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));
    painter.drawLine(QPointF(centre.x(), centre.y() - radius), QPointF(centre.x(), centre.y() + radius));
}

void drawApplication(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(TitleBlue);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawLine(QPointF(3, 5.5), QPointF(11, 5.5));
    painter.drawPolygon(QPolygonF { { 10.5, 3 }, { 13.5, 5.5 }, { 10.5, 8 } });
    painter.drawLine(QPointF(13, 10.5), QPointF(5, 10.5));
    painter.drawPolygon(QPolygonF { { 5.5, 8 }, { 2.5, 10.5 }, { 5.5, 13 } });
}

} // namespace

QIcon nextArrow()
{
    static const QIcon icon = drawnIcon([](QPainter& p) { drawTriangle(p, true); });
    return icon;
}

QIcon backArrow()
{
    static const QIcon icon = drawnIcon([](QPainter& p) { drawTriangle(p, false); });
    return icon;
}

QIcon help()
{
    static const QIcon icon = drawnIcon(drawQuestionMark);
    return icon;
}

QIcon folder()
{
    static const QIcon icon = drawnIcon([](QPainter& p) { drawFolder(p, QRectF(1, 2, 14, 12)); });
    return icon;
}

QIcon ftp()
{
    static const QIcon icon = drawnIcon([](QPainter& p) {
        drawFolder(p, QRectF(0.5, 7, 11, 8));
        drawGlobe(p, QPointF(10.5, 5.5), 4.8);
    });
    return icon;
}

QIcon ok()
{
    static const QIcon icon = drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0, 70, 200), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF { { 2.5, 8.5 }, { 6.5, 12.5 }, { 13.5, 3.5 } });
    });
    return icon;
}

QIcon cancel()
{
    static const QIcon icon = drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(210, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
    return icon;
}

QIcon application()
{
    static const QIcon icon = drawnIcon(drawApplication);
    return icon;
}

QPixmap logo(QSize size)
{
    const double ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(static_cast<int>(size.width() * ratio), static_cast<int>(size.height() * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The program's icon at the left, the name beside it with a white shadow
    // like the page's title.
    const int side = qMin(size.height() - 4, 32);
    const int iconTop = (size.height() - side) / 2;
    painter.drawPixmap(QRect(2, iconTop, side, side), application().pixmap(QSize(side, side), ratio));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    const QRect textBox(side + 6, 0, size.width() - side - 8, size.height());
    // As large as the height allows, but never wider than the room left.
    font.setPixelSize(qMax(8, size.height() * 2 / 5));
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(QStringLiteral("Corvane")) > textBox.width())
        font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textBox.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Corvane"));
    painter.setPen(TitleBlue);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Corvane"));
    return pixmap;
}

} // namespace corvane::Icons
