/*
 * Turns the icon name of a ribbon button into a QIcon, with ribbonIcon as the single way in. Names
 * it knows are painted here on a transparent 64 by 64 canvas; other names go to the desktop's icon
 * theme, and a plain sheet stands in when the theme has none. The two sheet icons share drawSheet
 * and differ in band colour, letters and the pen. Nothing is cached here, so each call for a
 * painted icon paints it afresh.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace
{

QPixmap canvas()
{
    QPixmap p(64, 64);
    // A new QPixmap holds undefined pixels, so without this fill noise could show around the
    // drawing.
    p.fill(Qt::transparent);
    return p;
}

void drawSheet(QPainter& g, const QColor& band)
{
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(10, 4);
    sheet.lineTo(42, 4);
    sheet.lineTo(54, 16);
    sheet.lineTo(54, 60);
    sheet.lineTo(10, 60);
    sheet.closeSubpath();
    g.setPen(QPen(QColor(0x6b, 0x72, 0x7c), 2));
    g.setBrush(QColor(0xfb, 0xfb, 0xf8));
    g.drawPath(sheet);
    g.setBrush(QColor(0xdd, 0xe1, 0xe6));
    g.drawPolygon(QPolygon({QPoint(42, 4), QPoint(42, 16), QPoint(54, 16)}));
    g.setPen(Qt::NoPen);
    g.setBrush(band);
    // The same rectangle as the text box in familyIcon: move one without the other and the letters
    // leave the band.
    g.drawRect(12, 20, 40, 17);
    g.setPen(QPen(QColor(0xb4, 0xba, 0xc2), 2));
    for (int y : {44, 50})
        g.drawLine(16, y, 40, y);
}

QIcon familyIcon(const QString& letters)
{
    QPixmap p = canvas();
    QPainter g(&p);
    drawSheet(g, QColor(0xc0, 0x1f, 0x2f));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // INNE has four letters and gets 11 pixels in the 40-pixel band, PIT gets 14.
    f.setPixelSize(letters.size() > 3 ? 11 : 14);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(12, 20, 40, 17), Qt::AlignCenter, letters);
    // The pen across the corner.
    g.save();
    g.translate(46, 50);
    g.rotate(-45);
    g.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    g.setBrush(QColor(0x23, 0x5a, 0xa8));
    g.drawRoundedRect(QRectF(-4, -22, 8, 28), 2, 2);
    g.setBrush(QColor(0xe0, 0xb0, 0x40));
    // Turned by -45 degrees, the tip (0, 14) lands near (46 + 9.9, 50 + 9.9), about (56, 60),
    // still inside the canvas.
    g.drawPolygon(QPolygonF({QPointF(-4, 6), QPointF(4, 6), QPointF(0, 14)}));
    g.restore();
    return QIcon(p);
}

QIcon carIcon()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(4, 44);
    body.lineTo(4, 32);
    body.lineTo(14, 30);
    body.lineTo(22, 18);
    body.lineTo(44, 18);
    body.lineTo(52, 30);
    body.lineTo(60, 33);
    body.lineTo(60, 44);
    body.closeSubpath();
    g.setPen(QPen(QColor(0x20, 0x3a, 0x68), 2));
    g.setBrush(QColor(0x3a, 0x6e, 0xc2));
    g.drawPath(body);
    g.setBrush(QColor(0xcf, 0xe4, 0xf6));
    g.drawPolygon(QPolygon({QPoint(18, 30), QPoint(24, 21), QPoint(32, 21), QPoint(32, 30)}));
    g.drawPolygon(QPolygon({QPoint(35, 30), QPoint(35, 21), QPoint(42, 21), QPoint(48, 30)}));
    g.setBrush(QColor(0x2a, 0x2a, 0x2a));
    for (int x : {17, 47})
        g.drawEllipse(QPoint(x, 45), 7, 7);
    g.setBrush(QColor(0xbb, 0xbb, 0xbb));
    for (int x : {17, 47})
        g.drawEllipse(QPoint(x, 45), 3, 3);
    return QIcon(p);
}

QIcon genericIcon()
{
    QPixmap p = canvas();
    QPainter g(&p);
    drawSheet(g, QColor(0x4a, 0x7c, 0xc0));
    return QIcon(p);
}

} // namespace

QIcon ribbonIcon(const QString& name)
{
    // The prefix has 7 characters, so "family:PIT" leaves the letters PIT.
    if (name.startsWith(QLatin1String("family:")))
        return familyIcon(name.mid(7));
    if (name == QLatin1String("car"))
        return carIcon();
    const QIcon themed = QIcon::fromTheme(name);
    return themed.isNull() ? genericIcon() : themed;
}
