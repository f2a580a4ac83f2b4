#include "scene/scene_renderer.h"

#include "cards/card_render.h"
#include "scene/layers.h"
#include "scene/ornaments.h"
#include "scene/particle_drawing.h"
#include "store/config.h"
#include "string/string_state.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

void SceneRenderer::paint(QPainter& p, const StringState& s, ReferenceSeconds now)
{
    p.setRenderHint(QPainter::Antialiasing);
    drawStringLayers(p, s);
    drawSettledSnow(p, s.rope.pts, s.particles.snow, cfg().thickness);
    for (const auto& [k, pos] : s.rope.pins)
        drawNail(p, pos);
    drawLights(p, s);
    drawOrnaments(p, s);
    drawPhotos(p, s, now);
    drawParticles(p, s.particles.particles, s.size.height());
    drawMessages(p, s);

    // The cards of photos taken down go with them.
    if (cards_.size() > qsizetype(s.photos.size())) {
        QList<PhotoId> hung;
        for (const auto& ph : s.photos)
            hung.append(ph->id());
        cards_.keepOnly(hung);
    }
}

void SceneRenderer::drawPhotos(QPainter& p, const StringState& s, ReferenceSeconds now)
{
    const Config& c = cfg();
    const bool holi = s.clock.festival == Festival::holi;
    const double time = s.clock.time;
    for (const auto& owned : s.photos) {
        const Photo& ph = *owned;
        if (ph.lifted) continue;
        const QSizeF size = ph.layout().size;
        const double w = size.width(), h = size.height(), a = ph.angle;
        const QPointF at = s.rope.pts[size_t(ph.r.at)];
        const bool birthday = s.isBirthday(ph);
        if (birthday) {
            const double d = h / 2 + 6;
            glow(p, at + QPointF(d * std::sin(a), d * std::cos(a)), Rgb{1, 0.82, 0.35},
                 0.8 * std::hypot(w, h), 0.38 + 0.14 * std::sin(2 * time));
        }
        p.save();
        p.translate(at);
        p.rotate(-a * 180 / M_PI);
        if (const QImage* card = cards_.card(ph, ph.showsBack(), holi, now)) {
            p.save();
            // Turning over: the card narrows to a sliver edge-on, then widens showing the other side.
            p.scale(std::max(std::abs(std::cos(M_PI * ph.flip)), 0.02), 1);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QImage& img = cards_.onScreen(ph, ph.showsBack(), *card, p.device()->devicePixelRatioF());
            p.drawImage(QRectF(-w / 2 - cardPad, 6 - cardPad, w + 2 * cardPad, h + 2 * cardPad), img);
            p.restore();
        }
        drawClip(p, c.clip);
        p.restore();
        if (birthday) {
            const QPointF cc = PhotoList::cardCenter(s.rope, ph);
            for (int k = 0; k < 6; ++k) {
                const double phase = 0.5 * time + 1.047 * k;
                drawSparkle(p,
                            QPointF(cc.x() + w * std::cos(phase) * 0.62, cc.y() + h * std::sin(phase) * 0.6),
                            3.5 + 2 * std::sin(3 * time + k), 0.9);
            }
        }
    }
}

QRegion SceneRenderer::drawnRegion(const StringState& s)
{
    QRegion r;
    if (s.rope.laidOut) {
        constexpr int n = StringState::n;
        const auto& pts = s.rope.pts;
        const double reach = (!s.inFront || s.demo) ? 20 : 4;
        for (int i = 0; i + 1 < n; i += 4) {
            double x0 = pts[size_t(i)].x(), x1 = x0, y0 = pts[size_t(i)].y(), y1 = y0;
            for (int k = i + 1; k <= std::min(i + 4, n - 1); ++k) {
                const QPointF q = pts[size_t(k)];
                x0 = std::min(x0, q.x());
                x1 = std::max(x1, q.x());
                y0 = std::min(y0, q.y());
                y1 = std::max(y1, q.y());
            }
            r += QRectF(x0 - reach, y0 - reach, x1 - x0 + 2 * reach, y1 - y0 + 2 * reach + 2.5)
                     .toAlignedRect();
        }
        for (const auto& [k, pos] : s.rope.pins)
            r += QRectF(pos.x() - 7, pos.y() - 7, 16, 17).toAlignedRect();
        for (const auto& ph : s.photos) {
            if (ph->lifted) continue;
            QTransform t;
            t.translate(pts[size_t(ph->r.at)].x(), pts[size_t(ph->r.at)].y());
            t.rotateRadians(-ph->angle);
            r += t.mapRect(PhotoList::cardRect(*ph).adjusted(-1, -16, 1, 1)).toAlignedRect();
        }
        r += particleRegion(s.particles.particles, pts, s.particles.snow, cfg().thickness, s.size.height());
        if (s.toast) r += toastPill(s.toast->text, pts[Rope::middle]).toAlignedRect();
    }
    return r & QRectF(QPointF(0, 0), s.size).toAlignedRect();
}
