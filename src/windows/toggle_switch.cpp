/*
 * Paints a checkable button as a sliding switch, while QAbstractButton keeps the checked state and
 * handles clicks and keys. Each paint reads the checked, enabled and focus states and the palette
 * afresh, so there is no stored look to keep in step. The widget is fixed to its size hint, whose
 * margin the focus ring fills.
 */
#include "windows/toggle_switch.h"

#include "windows/form_section.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

constexpr int trackWidth = 40, trackHeight = 22, knobInset = 3;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    // Room for the focus ring around the track.
    return QSize(trackWidth + 4, trackHeight + 4);
}

bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    // The margin around the track takes clicks too, not just the painted shape.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRectF track(QPointF((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0),
                       QSizeF(trackWidth, trackHeight));
    const double r = trackHeight / 2.0;
    QColor on = pal.color(QPalette::Highlight);
    QColor off = mix(pal.color(QPalette::Window), pal.color(QPalette::WindowText), 0.25);
    QColor fill = isChecked() ? on : off;
    if (!isEnabled()) fill = mix(fill, pal.color(QPalette::Window), 0.55);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, r, r);

    const double knob = trackHeight - 2 * knobInset;
    // At the hinted width of 44 the track runs from 2 to 42 and the knob is 16 wide, so it starts
    // at 42 - 3 - 16 = 23 when on and at 2 + 3 = 5 when off.
    const double x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    const QRectF knobRect(x, track.top() + knobInset, knob, knob);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 0.75));
    painter.setBrush(isEnabled() ? QColor(Qt::white) : mix(Qt::white, pal.color(QPalette::Window), 0.3));
    painter.drawEllipse(knobRect);

    if (hasFocus()) {
        QColor ring = pal.color(QPalette::Highlight);
        ring.setAlphaF(0.5f);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 2));
        // The pen is 2 wide and centred 1 outside the track, so the ring ends 2 out, exactly at
        // the edge of the hinted size.
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), r + 1, r + 1);
    }
}
