#include "scene/ornaments.h"
#include "string/string_view.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPathStroker>

namespace {

QFont messageFont()
{
    QFont f;
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    return f;
}

QFont nameFont()
{
    // The name font joins with the handwriting fonts; until then a semibold system font.
    QFont f;
    f.setPixelSize(26);
    f.setWeight(QFont::DemiBold);
    return f;
}

const QString hintLine1 = QStringLiteral("Drag a photo here");
const QString hintLine2 = QStringLiteral("Someone you'd like to see every day.");

// Text with a soft dark halo: a few offset copies stand in for a 4-point shadow blur.
void drawShadowedText(QPainter& p, const QFont& font, QPointF topLeft, const QString& text)
{
    p.setFont(font);
    const QFontMetricsF fm(font);
    const QPointF base = topLeft + QPointF(0, fm.ascent());
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.18f));
    for (QPointF o : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1), QPointF(-1.5, 1.5),
                      QPointF(1.5, 1.5), QPointF(1.5, -1.5), QPointF(-1.5, -1.5)})
        p.drawText(base + o, text);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
    p.drawText(base, text);
}

} // namespace

void StringView::paintEvent(QPaintEvent*)
{
    if (!rope.laidOut)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    drawStringLayers(p);
    // Snow lying on the string is drawn here, once particles exist.
    for (const auto& [k, pos] : rope.pins)
        drawNail(p, pos);
    // Lights, festival ornaments, cards with their clips, and particles follow here.
    drawMessages(p);
    updateDrawnRegion();
}

void StringView::drawMessages(QPainter& p) const
{
    const QPointF a = rope.pts[30];
    if (toast) {
        const QFont font = messageFont();
        const QFontMetricsF fm(font);
        const QSizeF ts(fm.horizontalAdvance(toast->text), fm.height());
        const QRectF pill(a.x() - ts.width() / 2 - 14, a.y() + 30, ts.width() + 28, ts.height() + 12);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0.08f, 0.08f, 0.1f, 0.82f));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pill.topLeft() + QPointF(14, 6 + fm.ascent()), toast->text);
        p.restore();
        return;
    }
    const bool hasPhotos = false;
    if (hasPhotos || demo)
        return;
    p.save();
    const QFont f1 = nameFont(), f2 = messageFont();
    const QFontMetricsF m1(f1), m2(f2);
    const double w1 = m1.horizontalAdvance(hintLine1), h1 = m1.height();
    const double w2 = m2.horizontalAdvance(hintLine2);
    drawShadowedText(p, f1, QPointF(a.x() - w1 / 2, a.y() + 26), hintLine1);
    drawShadowedText(p, f2, QPointF(a.x() - w2 / 2, a.y() + 26 + h1 + 4), hintLine2);
    p.restore();
}

QRegion StringView::drawnRegion() const
{
    return drawnRegion_;
}

void StringView::updateDrawnRegion()
{
    // The pointer should reach the view only where it drew something. Rectangles around each
    // segment (wide enough for the touch band at desktop level), each nail, and the message
    // pill follow the drawing closely without costing a pixel scan.
    QRegion r;
    if (rope.laidOut) {
        const double reach = (!inFront || demo) ? 20 : 4;
        for (int i = 0; i + 1 < n; ++i) {
            const QRectF seg = QRectF(rope.pts[size_t(i)], rope.pts[size_t(i + 1)]).normalized();
            r += seg.adjusted(-reach, -reach, reach, reach + 2.5).toAlignedRect();
        }
        for (const auto& [k, pos] : rope.pins)
            r += QRectF(pos.x() - 7, pos.y() - 7, 16, 17).toAlignedRect();
        if (toast) {
            const QFontMetricsF fm(messageFont());
            const double tw = fm.horizontalAdvance(toast->text);
            const QPointF a = rope.pts[30];
            r += QRectF(a.x() - tw / 2 - 14, a.y() + 30, tw + 28, fm.height() + 12).toAlignedRect();
        }
        // Cards join the region once photos hang.
    }
    r &= rect();
    if (r != drawnRegion_) {
        drawnRegion_ = r;
        emit drawnRegionChanged();
    }
}
