#include "scene/sprites.h"

#include "scene/inline_raster.h"

#include <QPaintEngine>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The sprite sheet's methods below do not consult this switch; code that draws through a cache has
// to ask drawCaches itself.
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
    // Only a whole, even scale keeps the clip's edges on whole pixels: at 2 an edge at 3 lands on
    // 6, at 1.5 on 4.5. Otherwise the clip stays marked as clipped but not usable, and drawing
    // keeps to the painter's own clip.
    if (t.type() > QTransform::TxScale || s != t.m22() || s < 1 || s != std::floor(s)) return c;
    c.usable = true;
    c.region = t.map(p.clipRegion());
    return c;
}

namespace {

// The premultiplied image `p` paints on, when its pixels may be written straight: Qt's raster
// engine draws at once, so the image holds every earlier layer by now. None when the painter
// paints elsewhere, or clips in a way only Qt knows to the pixel.
QImage* paintedImage(const QPainter& p, const DeviceClip& clip)
{
    if (clip.clipped && !clip.usable) return nullptr;
    QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    auto* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    return image && image->format() == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

// The image's bits, without making it copy itself (its constant view does not detach it).
uchar* bitsOf(QImage& image)
{
    return const_cast<uchar*>(image.constBits());
}

// Calls `f` with each part of `box` (device pixels) that `clip` lets through: all of it when
// the painter does not clip, else its part in each of the clip's boxes, which are sorted by rows.
template <typename F> void eachPartWithin(const DeviceClip& clip, const QRect& box, F&& f)
{
    if (box.isEmpty()) return;
    if (!clip.clipped) {
        f(box);
        return;
    }
    for (const QRect& c : clip.region) {
        if (c.top() > box.bottom()) break;
        const QRect part = c & box;
        if (!part.isEmpty()) f(part);
    }
}

} // namespace

void copyClipped(QPainter& p, QPoint at, const QImage& img, const DeviceClip& clip)
{
    // A premultiplied image laid over at full opacity goes straight into the image `p` paints
    // on, row by row; Qt's drawImage spends more on each call than a short row's pixels cost.
    QImage* image = img.format() == QImage::Format_ARGB32_Premultiplied && p.opacity() == 1 &&
                            p.compositionMode() == QPainter::CompositionMode_SourceOver
                        ? paintedImage(p, clip)
                        : nullptr;
    if (image) {
        uchar* bits = bitsOf(*image);
        const qsizetype stride = image->bytesPerLine();
        const QRect box = QRect(at, img.size()) & QRect(QPoint(0, 0), image->size());
        eachPartWithin(clip, box, [&](const QRect& r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                sourceOver(reinterpret_cast<QRgb*>(bits + y * stride) + r.left(),
                           reinterpret_cast<const QRgb*>(img.constScanLine(y - at.y())) + (r.left() - at.x()),
                           r.width());
        });
        return;
    }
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
            for (int y = part.top(); y <= part.bottom(); y += bandRows) {
                const QRect slice(part.left(), y, part.width(), std::min(bandRows, part.bottom() + 1 - y));
                p.drawImage(slice.topLeft(), img, slice.translated(-at));
            }
    }
    p.restore();
}

void copyClipped(QPainter& p, QPoint at, const PackedImage& img, const DeviceClip& clip)
{
    // Laid over as source over at full opacity: any other painter state goes through Qt.
    QImage* image = p.opacity() == 1 && p.compositionMode() == QPainter::CompositionMode_SourceOver
                        ? paintedImage(p, clip)
                        : nullptr;
    if (!image) {
        copyClipped(p, at, img.unpacked(), clip);
        return;
    }
    uchar* bits = bitsOf(*image);
    const qsizetype stride = image->bytesPerLine();
    const QRect box = QRect(at, img.size()) & QRect(QPoint(0, 0), image->size());
    eachPartWithin(clip, box, [&](const QRect& r) { img.drawOnto(bits, stride, at, r); });
}

void fillClipped(QPainter& p, const std::vector<QRect>& boxes, QRgb color, const DeviceClip& clip)
{
    QImage* image = paintedImage(p, clip);
    if (image) {
        uchar* bits = bitsOf(*image);
        const qsizetype stride = image->bytesPerLine();
        const QRect whole(QPoint(0, 0), image->size());
        auto write = [&](const QRect& r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(bits + y * stride) + r.left(), r.width(), color);
        };
        for (const QRect& box : boxes)
            eachPartWithin(clip, box & whole, write);
        return;
    }
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const double ratio = p.device()->devicePixelRatioF();
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const QColor c = QColor::fromRgba(qUnpremultiply(color));
    for (const QRect& r : boxes)
        p.fillRect(r, c);
    p.restore();
}

namespace {

// `n` pixels of `color`: a colour of four equal bytes (transparent, the touch band's) as bytes.
void fillRow(QRgb* d, int n, QRgb color)
{
    if (n <= 0) return;
    const auto byte = quint8(color);
    if (color == quint32(byte) * 0x01010101u)
        std::memset(d, byte, size_t(n) * sizeof(QRgb));
    else
        std::fill_n(d, n, color);
}

} // namespace

void clearWithBand(QImage& image, const QRegion& dirty, int scale, const std::vector<QRect>& band, QRgb color,
                   std::vector<QRect>& parts)
{
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const QRect inside = image.rect();
    for (const QRect& r : dirty) {
        const QRect px = QRect(r.topLeft() * scale, r.size() * scale) & inside;
        if (px.isEmpty()) continue;
        // The band's boxes within the box, and the rows they reach there. Left to right and
        // apart, the boxes that meet the box's columns lie together.
        parts.clear();
        int top = px.bottom() + 1, bottom = px.top() - 1;
        auto box = std::lower_bound(band.begin(), band.end(), px.left(),
                                    [](const QRect& b, int x) { return b.right() < x; });
        for (; box != band.end() && box->left() <= px.right(); ++box) {
            const int t = std::max(box->top(), px.top()), b = std::min(box->bottom(), px.bottom());
            if (t > b) continue;
            parts.emplace_back(QPoint(std::max(box->left(), px.left()), t),
                               QPoint(std::min(box->right(), px.right()), b));
            top = std::min(top, t);
            bottom = std::max(bottom, b);
        }
        for (int y = px.top(); y <= px.bottom(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride);
            if (y < top || y > bottom) {
                fillRow(line + px.left(), px.width(), 0);
                continue;
            }
            // The band of a sagging string is strips of a few pixels, each of its own height:
            // those side by side on this row are written as one run.
            int x = px.left(); // the first pixel not written yet
            for (size_t k = 0; k < parts.size(); ++k) {
                const QRect& part = parts[k];
                if (y < part.top() || y > part.bottom()) continue;
                int right = part.right();
                while (k + 1 < parts.size() && parts[k + 1].left() == right + 1 && y >= parts[k + 1].top() &&
                       y <= parts[k + 1].bottom())
                    right = parts[++k].right();
                fillRow(line + x, part.left() - x, 0);
                fillRow(line + part.left(), right + 1 - part.left(), color);
                x = right + 1;
            }
            fillRow(line + x, px.right() + 1 - x, 0);
        }
    }
}

bool paintsPixels(const QPainter& p)
{
    const QPaintEngine* engine = p.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && p.device();
}

namespace {

// A place in device pixels as a whole pixel and a step of 1 / `phases` within it.
void snap(double v, int phases, int& whole, int& phase)
{
    whole = int(std::floor(v));
    // Rounding can reach the next pixel: with 4 phases, 3.9 gives whole 3 and phase 4, which
    // becomes whole 4, phase 0.
    phase = int(std::lround((v - whole) * phases));
    if (phase == phases) {
        ++whole;
        phase = 0;
    }
}

} // namespace

QPoint SpriteSheet::snapped(QPointF device, int phases)
{
    int wx = 0, wy = 0, qx = 0, qy = 0;
    snap(device.x(), phases, wx, qx);
    snap(device.y(), phases, wy, qy);
    return QPoint(wx * phases + qx, wy * phases + qy);
}

// On false, out is untouched and the caller has no placement to use.
bool SpriteSheet::place(const QPainter& p, QPointF at, const QRectF& extent, const Key& key,
                        Placement& out) const
{
    if (!paintsPixels(p)) return false;
    const QTransform& t = p.deviceTransform();
    // Only a move and an even scale keep a drawing the same shape wherever it lands.
    if (t.type() > QTransform::TxScale || std::abs(t.m11() - t.m22()) > 1e-9 || t.m11() <= 0) return false;
    const double s = t.m11();
    const QPointF d = t.map(at);
    int wx = 0, wy = 0, qx = 0, qy = 0;
    snap(d.x(), phases_, wx, qx);
    snap(d.y(), phases_, wy, qy);
    // The margins leave room for soft edges and, to the right and below, for the shift within the
    // pixel. At scale 2, an extent from -5.5 to 5.5 gives -12 to 13, an image 25 wide.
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
    // Going over budget empties the whole sheet, so a pointer from find or store holds only until
    // the next store.
    if (bytes_ + size > budget_) {
        images_.clear();
        bytes_ = 0;
    }
    bytes_ += size;
    return &*images_.insert(where.key, std::move(img));
}

void SpriteSheet::blit(QPainter& p, const Placement& where, const QImage& img)
{
    copyClipped(p, where.corner, img, DeviceClip{});
}
