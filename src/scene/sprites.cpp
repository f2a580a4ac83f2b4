#include "scene/sprites.h"

#include <QPaintEngine>
#include <QTransform>

#include <cmath>

namespace {

bool cachesOn = true;

} // namespace

bool drawCaches()
{
    return cachesOn;
}

void setDrawCaches(bool on)
{
    cachesOn = on;
}

DeviceClip DeviceClip::of(const QPainter& p)
{
    DeviceClip c;
    c.clipped = p.hasClipping();
    if (!c.clipped) return c;
    const QTransform& t = p.deviceTransform();
    const double s = t.m11();
    if (t.type() > QTransform::TxScale || s != t.m22() || s < 1 || s != std::floor(s)) return c;
    c.usable = true;
    c.region = t.map(p.clipRegion());
    return c;
}

void copyClipped(QPainter& p, QPoint at, const QImage& img, const DeviceClip& clip)
{
    p.save();
    // The image is in device pixels: undo the screen's scale so that it is copied one to one.
    const double ratio = p.device()->devicePixelRatioF();
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    if (!clip.clipped || !clip.usable) {
        p.drawImage(at, img);
    } else {
        p.setClipping(false);
        const QRect box(at, img.size());
        for (const QRect& part : clip.region.intersected(box))
            p.drawImage(part.topLeft(), img, part.translated(-at));
    }
    p.restore();
}

bool paintsPixels(const QPainter& p)
{
    const QPaintEngine* engine = p.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && p.device();
}

bool SpriteSheet::place(const QPainter& p, QPointF at, const QRectF& extent, const Key& key,
                        Placement& out) const
{
    if (!paintsPixels(p)) return false;
    const QTransform& t = p.deviceTransform();
    // Only a move and an even scale keep a drawing the same shape wherever it lands.
    if (t.type() > QTransform::TxScale || std::abs(t.m11() - t.m22()) > 1e-9 || t.m11() <= 0) return false;
    const double s = t.m11();
    const QPointF d = t.map(at);
    auto snap = [phases = phases_](double v, int& whole, int& phase) {
        whole = int(std::floor(v));
        phase = int(std::lround((v - whole) * phases));
        if (phase == phases) {
            ++whole;
            phase = 0;
        }
    };
    int wx = 0, wy = 0, qx = 0, qy = 0;
    snap(d.x(), wx, qx);
    snap(d.y(), wy, qy);
    const int left = int(std::floor(extent.left() * s)) - 1, top = int(std::floor(extent.top() * s)) - 1;
    const int right = int(std::ceil(extent.right() * s)) + 2,
              bottom = int(std::ceil(extent.bottom() * s)) + 2;
    out.key = FullKey{key, std::llround(s * 1000), qy * phases_ + qx};
    out.scale = s;
    out.drawAt = QPointF(-left + double(qx) / phases_, -top + double(qy) / phases_);
    out.corner = QPoint(wx + left, wy + top);
    out.size = QSize(right - left, bottom - top);
    return true;
}

const QImage* SpriteSheet::find(const Placement& where) const
{
    const auto it = images_.constFind(where.key);
    return it == images_.constEnd() ? nullptr : &*it;
}

QImage SpriteSheet::blank(const Placement& where)
{
    QImage img(where.size, QImage::Format_ARGB32_Premultiplied);
    if (!img.isNull()) img.fill(Qt::transparent);
    return img;
}

const QImage* SpriteSheet::store(const Placement& where, QImage img)
{
    if (img.isNull()) return nullptr;
    const qint64 size = img.sizeInBytes();
    if (bytes_ + size > budget_) {
        images_.clear();
        bytes_ = 0;
    }
    bytes_ += size;
    return &*images_.insert(where.key, std::move(img));
}

void SpriteSheet::blit(QPainter& p, const Placement& where, const QImage& img)
{
    p.save();
    // The image is in device pixels: undo the screen's scale so that it is copied one to one.
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    p.drawImage(QPointF(where.corner), img);
    p.restore();
}
