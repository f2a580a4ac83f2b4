/*
 * Paints a symbol by one of two routes. `paintSymbol` first looks for a theme icon and recolours
 * its shape; failing that, it fills the path `drawn` returns, scaled from the unit square to the
 * box. Paths are filled and never outlined with a pen, so lines must first become areas through
 * `stroked`. `symbolPixmap` runs the same painting on a transparent pixmap.
 */
#include "windows/symbols.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

namespace {

// The drawn pictures are made in a unit square (0…1 both ways) and scaled to the box.

QPainterPath gear()
{
    constexpr int teeth = 8;
    constexpr double outer = 0.47, inner = 0.35, hole = 0.14;
    QPainterPath path;
    const auto at = [](double degrees, double r) {
        const double a = degrees * std::numbers::pi / 180;
        return QPointF(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
    };
    // Teeth are 45 degrees apart, each 30 degrees wide at its foot and 18 at its tip. The tooth at
    // 45 has corners at 30, 36, 54 and 60; the one before it ended at 15, so a straight line
    // across 15 degrees joins them.
    for (int k = 0; k < teeth; ++k) {
        const double c = k * 360.0 / teeth;
        const QPointF points[] = {at(c - 15, inner), at(c - 9, outer), at(c + 9, outer), at(c + 15, inner)};
        if (k == 0)
            path.moveTo(points[0]);
        else
            path.lineTo(points[0]);
        for (int i = 1; i < 4; ++i)
            path.lineTo(points[i]);
    }
    path.closeSubpath();
    path.addEllipse(QPointF(0.5, 0.5), hole, hole);
    // With the odd-even rule the circle inside the outline becomes a hole.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// Returns the outline of the line drawn at `width`, ready to be filled. The width is in
// unit-square terms, so it grows with the box.
QPainterPath stroked(const QPainterPath& line, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

// A string hanging between two points, from the top left down to the bottom right.
QPainterPath string()
{
    QPainterPath line(QPointF(0.2, 0.22));
    line.cubicTo(QPointF(0.2, 0.75), QPointF(0.75, 0.3), QPointF(0.8, 0.78));
    QPainterPath path = stroked(line, 0.1);
    QPainterPath ends;
    ends.addEllipse(QPointF(0.2, 0.22), 0.12, 0.12);
    ends.addEllipse(QPointF(0.8, 0.78), 0.12, 0.12);
    // Uniting merges the dots with the line they overlap. Merely adding them would let the
    // odd-even rule punch holes where they cross.
    return path.united(ends);
}

// Two photos, one in front of the other, the front one with a hill and a sun.
QPainterPath photos()
{
    QPainterPath front;
    front.addRoundedRect(QRectF(0.08, 0.32, 0.68, 0.54), 0.08, 0.08);
    QPainterPath scene;
    scene.moveTo(0.16, 0.78);
    scene.lineTo(0.36, 0.56);
    scene.lineTo(0.48, 0.68);
    scene.lineTo(0.56, 0.6);
    scene.lineTo(0.68, 0.78);
    scene.closeSubpath();
    scene.addEllipse(QPointF(0.58, 0.44), 0.055, 0.055);
    QPainterPath back;
    back.addRoundedRect(QRectF(0.24, 0.14, 0.68, 0.54), 0.08, 0.08);
    QPainterPath gap;
    // This is the front card grown by 0.06 on every side. Cutting it from the back card leaves a
    // clear strip between the two, which a single colour needs to tell them apart.
    gap.addRoundedRect(QRectF(0.02, 0.26, 0.8, 0.66), 0.1, 0.1);
    // The hill and the sun are cut out of the front card, so the background shows through them.
    return front.subtracted(scene).united(back.subtracted(gap));
}

// A four-pointed star with tips `r` from `c`. Each curve has the centre as its control point,
// which pulls the sides inward.
QPainterPath sparkle(QPointF c, double r)
{
    QPainterPath path(QPointF(c.x(), c.y() - r));
    path.quadTo(c, QPointF(c.x() + r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() + r));
    path.quadTo(c, QPointF(c.x() - r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() - r));
    return path;
}

QPainterPath sparkles()
{
    QPainterPath path = sparkle({0.4, 0.6}, 0.36);
    path.addPath(sparkle({0.76, 0.24}, 0.2));
    path.addPath(sparkle({0.8, 0.74}, 0.13));
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Starts at the bottom tip and runs clockwise. The right half mirrors the left about x = 0.5, so a
// control point moved on one side needs its partner moved too: 0.06 pairs with 0.94.
QPainterPath heart()
{
    QPainterPath path(QPointF(0.5, 0.88));
    path.cubicTo(QPointF(0.2, 0.66), QPointF(0.06, 0.48), QPointF(0.08, 0.32));
    path.cubicTo(QPointF(0.1, 0.14), QPointF(0.38, 0.08), QPointF(0.5, 0.28));
    path.cubicTo(QPointF(0.62, 0.08), QPointF(0.9, 0.14), QPointF(0.92, 0.32));
    path.cubicTo(QPointF(0.94, 0.48), QPointF(0.8, 0.66), QPointF(0.5, 0.88));
    return path;
}

// Waves are quarter arcs around the middle of the cone's right edge, with radii 0.14, 0.28 and
// 0.42. The third reaches x = 0.92, and 0.96 with its stroke; a fourth would leave the unit
// square.
QPainterPath speaker(int waves)
{
    QPainterPath path;
    path.moveTo(0.08, 0.37);
    path.lineTo(0.26, 0.37);
    path.lineTo(0.5, 0.14);
    path.lineTo(0.5, 0.86);
    path.lineTo(0.26, 0.63);
    path.lineTo(0.08, 0.63);
    path.closeSubpath();
    for (int i = 0; i < waves; ++i) {
        const double r = 0.14 + 0.14 * i;
        QPainterPath arc;
        // Angles run counterclockwise from three o'clock, so this goes from 45 down to -45, the
        // side facing right. Without the move, `arcTo` would draw a line from the path's origin to
        // the arc.
        arc.arcMoveTo(QRectF(0.5 - r, 0.5 - r, 2 * r, 2 * r), 45);
        arc.arcTo(QRectF(0.5 - r, 0.5 - r, 2 * r, 2 * r), 45, -90);
        path = path.united(stroked(arc, 0.075));
    }
    return path;
}

// A photo with an arrow coming in from the top left, as a photo is dropped on the string.
QPainterPath dragPhoto()
{
    QPainterPath card;
    card.addRoundedRect(QRectF(0.34, 0.34, 0.58, 0.5), 0.06, 0.06);
    QPainterPath hole;
    // Leaves a frame 0.08 wide at the sides and top and 0.12 at the bottom.
    hole.addRect(QRectF(0.42, 0.42, 0.42, 0.3));
    QPainterPath arrow(QPointF(0.08, 0.08));
    arrow.lineTo(QPointF(0.3, 0.3));
    QPainterPath head;
    head.moveTo(0.34, 0.34);
    head.lineTo(0.12, 0.3);
    head.lineTo(0.3, 0.12);
    head.closeSubpath();
    return card.subtracted(hole).united(stroked(arrow, 0.08)).united(head);
}

// A magnifying glass with a plus: seeing a photo large.
QPainterPath pressHold()
{
    QPainterPath ring;
    ring.addEllipse(QPointF(0.42, 0.42), 0.32, 0.32);
    QPainterPath inner;
    inner.addEllipse(QPointF(0.42, 0.42), 0.23, 0.23);
    // The handle starts about 0.34 from the lens centre, just beyond the ring's radius of 0.32;
    // its round cap, 0.07 in radius, closes the gap.
    QPainterPath handle(QPointF(0.66, 0.66));
    handle.lineTo(QPointF(0.9, 0.9));
    QPainterPath plus(QPointF(0.28, 0.42));
    plus.lineTo(QPointF(0.56, 0.42));
    plus.moveTo(0.42, 0.28);
    plus.lineTo(0.42, 0.56);
    return ring.subtracted(inner).united(stroked(handle, 0.14)).united(stroked(plus, 0.08));
}

// Two arrows, one each way: turning a card over.
QPainterPath turnOver()
{
    QPainterPath path;
    const auto arrow = [&path](double y, double from, double to) {
        QPainterPath shaft(QPointF(from, y));
        shaft.lineTo(QPointF(to, y));
        path = path.united(stroked(shaft, 0.09));
        // The sign lets one routine draw both directions. The head's tip lies 0.08 past the end of
        // the shaft, so the arrows end at 0.88 and 0.12.
        const double dir = to > from ? 1 : -1;
        QPainterPath head;
        head.moveTo(to + 0.08 * dir, y);
        head.lineTo(to - 0.12 * dir, y - 0.14);
        head.lineTo(to - 0.12 * dir, y + 0.14);
        head.closeSubpath();
        path = path.united(head);
    };
    arrow(0.32, 0.12, 0.8);
    arrow(0.68, 0.88, 0.2);
    return path;
}

// A push pin, leaning.
QPainterPath pin()
{
    QPainterPath head;
    head.addEllipse(QPointF(0.6, 0.4), 0.26, 0.26);
    // The needle begins inside the head, so the two merge into one shape.
    QPainterPath needle(QPointF(0.48, 0.52));
    needle.lineTo(QPointF(0.12, 0.88));
    return head.united(stroked(needle, 0.09));
}

// Two arrows pointing out to opposite corners: bigger or smaller.
QPainterPath resize()
{
    QPainterPath shaft(QPointF(0.24, 0.24));
    shaft.lineTo(QPointF(0.76, 0.76));
    QPainterPath path = stroked(shaft, 0.09);
    QPainterPath heads;
    heads.moveTo(0.1, 0.1);
    heads.lineTo(0.46, 0.12);
    heads.lineTo(0.12, 0.46);
    heads.closeSubpath();
    heads.moveTo(0.9, 0.9);
    heads.lineTo(0.54, 0.88);
    heads.lineTo(0.88, 0.54);
    heads.closeSubpath();
    return path.united(heads);
}

// A closed padlock.
QPainterPath lock()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0.18, 0.44, 0.64, 0.48), 0.08, 0.08);
    QPainterPath shackle;
    shackle.moveTo(0.32, 0.46);
    shackle.lineTo(0.32, 0.3);
    // The arc begins at the end of the left leg, (0.32, 0.3), and passes over the top to (0.68,
    // 0.3). Both legs end at 0.46, below the body's top edge at 0.44, so no gap shows.
    shackle.arcTo(QRectF(0.32, 0.1, 0.36, 0.4), 180, -180);
    shackle.lineTo(0.68, 0.46);
    return body.united(stroked(shackle, 0.1));
}

// There is no default label, so compilers that check enum switches can warn when a new symbol
// lacks a case. A value outside the enum gives an empty path, which paints nothing.
QPainterPath drawn(Symbol symbol)
{
    switch (symbol) {
    case Symbol::gear:
        return gear();
    case Symbol::string:
        return string();
    case Symbol::photos:
        return photos();
    case Symbol::sparkles:
        return sparkles();
    case Symbol::heart:
        return heart();
    case Symbol::speaker:
        return speaker(1);
    case Symbol::speakerLoud:
        return speaker(3);
    case Symbol::dragPhoto:
        return dragPhoto();
    case Symbol::pressHold:
        return pressHold();
    case Symbol::turnOver:
        return turnOver();
    case Symbol::pin:
        return pin();
    case Symbol::resize:
        return resize();
    case Symbol::lock:
        return lock();
    }
    return {};
}

// Returns a null icon when the theme has none of the symbol's names, which sends `paintSymbol` to
// the drawn picture. The search goes on after a miss, so a second entry for a symbol would act as
// a fallback.
QIcon themeIcon(Symbol symbol)
{
    for (const SymbolName& s : symbolNames) {
        if (s.symbol != symbol) continue;
        const QString name = QString::fromLatin1(s.themeName.data(), qsizetype(s.themeName.size()));
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    }
    return {};
}

} // namespace

void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color)
{
    const QIcon icon = themeIcon(symbol);
    if (!icon.isNull()) {
        // A theme icon is used for its shape only, in the colour asked for, as symbolic icons
        // are meant to be shown.
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        // The icon is asked for in device pixels, so it stays sharp on a scaled screen: a box of
        // 20 at a ratio of 2 asks for 40.
        const QSize pixels = (box.size() * dpr).toSize();
        QImage shape = icon.pixmap(pixels).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // An icon that yields no image also falls through to the drawn picture.
        if (!shape.isNull()) {
            QPainter tint(&shape);
            // SourceIn keeps the alpha already in the image and replaces its colour, so soft edges
            // stay soft and clear pixels stay clear.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(shape.rect(), color);
            tint.end();
            // Drawing into `box` scales the image to fit, whatever size the theme supplied.
            painter.drawImage(box, shape);
            return;
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving comes before scaling: for a box at (10, 10) of size 20, the unit point (0.5, 0.5)
    // lands on (20, 20). The other way round, the offset would be multiplied by 20 as well.
    painter.translate(box.topLeft());
    painter.scale(box.width(), box.height());
    // A pen would be scaled along with the path, making a width of 1 as wide as the whole box.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(drawn(symbol));
    painter.restore();
}

QPixmap symbolPixmap(Symbol symbol, int size, const QColor& color, qreal dpr)
{
    // A size of 22 at 1.5 gives 33 pixels a side. Once the ratio is set, the painter works in
    // units of `size`, so the box below needs no scaling.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintSymbol(painter, symbol, QRectF(0, 0, size, size), color);
    return pixmap;
}
