/*
 * Paints a checkable button as a sliding switch. The checked state held by QAbstractButton picks
 * the track colour, the knob's side and the caption size, so the widget keeps no state of its own.
 */
#include "toggleswitch.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(const QString& objectName, const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(objectName);
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const
{
    return {86, 26};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset leaves room for the outline, which is centred on the path.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    g.setPen(QPen(QColor(0x8d, 0x93, 0x9c), 1));
    g.setBrush(isChecked() ? QColor(0x7d, 0x9e, 0xc8) : QColor(0xd5, 0xd9, 0xdf));
    g.drawRoundedRect(track, r, r);
    const qreal knobWidth = track.width() * 0.55;
    // At 86×26 the track is 84×24 from x = 1; the knob is 46.2 wide and starts at 1, or at 38.8
    // when checked.
    const QRectF knob(isChecked() ? track.right() - knobWidth : track.left(), track.top(), knobWidth, track.height());
    QLinearGradient shade(knob.topLeft(), knob.bottomLeft());
    shade.setColorAt(0, QColor(0xfd, 0xfd, 0xfd));
    shade.setColorAt(1, QColor(0xe0, 0xe3, 0xe8));
    g.setBrush(shade);
    g.drawRoundedRect(knob, r, r);
    QFont f = font();
    f.setPixelSize(isChecked() ? 15 : 11);
    f.setBold(true);
    g.setFont(f);
    g.setPen(QColor(0x30, 0x30, 0x30));
    g.drawText(knob, Qt::AlignCenter, text());
    if (hasFocus()) {
        g.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        // Without this the ring would be filled with the knob's gradient, hiding the caption.
        g.setBrush(Qt::NoBrush);
        g.drawRoundedRect(track.adjusted(2, 2, -2, -2), r - 2, r - 2);
    }
}
