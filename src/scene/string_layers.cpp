#include "scene/palettes.h"
#include "store/config.h"
#include "string/string_view.h"

#include <QPainter>

void StringView::drawStringLayers(QPainter& p) const
{
    const double h = cfg().thickness;
    const QPainterPath path = ropePath();
    auto pen = [](const QColor& color, double width) {
        return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    };
    p.setBrush(Qt::NoBrush);

    // An all but invisible band along the string gives the desktop-level window something to
    // catch the pointer with. In front of other windows only the string itself takes clicks.
    if (!inFront || demo) {
        // Nobody sees its edges, so it is stroked without anti-aliasing, which costs far less.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(pen(QColor::fromRgbF(1, 1, 1, 0.005f), 40));
        p.drawPath(path);
        p.restore();
    }

    p.save();
    p.translate(0, 2.5);
    p.setPen(pen(QColor::fromRgbF(0, 0, 0, 0.16f), h + 1.6));
    p.drawPath(path);
    p.restore();

    p.save();
    if (festival == Festival::holi) {
        for (int i = 0; i + 1 < n; ++i) {
            p.setPen(pen(holiColors[size_t(i / 4) % holiColors.size()].color(), h));
            p.drawLine(rope.pts[size_t(i)], rope.pts[size_t(i + 1)]);
        }
    } else {
        p.setPen(pen(stringColor(cfg().stringColor).color(), h));
        p.drawPath(path);
    }
    p.restore();

    p.save();
    p.translate(0, -0.22 * h);
    p.setPen(pen(QColor::fromRgbF(1, 1, 1, 0.2f), 0.3 * h));
    p.drawPath(path);
    p.restore();
}
