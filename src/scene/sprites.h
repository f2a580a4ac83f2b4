#pragma once

#include "cards/packed_image.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QRegion>

#include <utility>
#include <vector>

/// Whether the scene draws its many small repeated drawings and its turned cards from images
/// made once, and the string's wide strokes with its own rasteriser (the default), or draws
/// everything afresh with QPainter on every frame. Both look the same to within a few levels at
/// the edges of small shapes; drawing afresh is there to check that, and to compare the cost.
bool drawCaches();
void setDrawCaches(bool on);
/// Whether `p` paints pixels (an image or a window) that a cached image can be copied onto: a
/// recording or vector device gets the drawing itself.
bool paintsPixels(const QPainter& p);

/// The painter's clip in device pixels, for copying and filling box by box with Qt's clip off:
/// Qt copying or filling through a clip of many boxes (a frame's changed region) spends more
/// on the clip than on the pixels. Empty and not `usable` when the painter does not clip, or
/// when its scale is not a whole number (there Qt's own rounding of the clip decides).
struct DeviceClip
{
    bool clipped = false; ///< the painter clips
    bool usable = false;  ///< and its clip is known here to the pixel
    QRegion region;       ///< device pixels

    static DeviceClip of(const QPainter& p);
};

/// Copies `img` (device pixels) with its top left at `at` (device pixels, `p` unturned): within
/// `clip` box by box when it is usable, else through Qt's clip.
void copyClipped(QPainter& p, QPoint at, const QImage& img, const DeviceClip& clip);

/// The same for a packed image (a turned card): laid straight over the image `p` paints on when
/// it can (one premultiplied image, a usable clip or none), else unpacked and drawn through Qt.
void copyClipped(QPainter& p, QPoint at, const PackedImage& img, const DeviceClip& clip);

/// Writes `color` (premultiplied) over the boxes (device pixels, not overlapping) where `clip`
/// lets it, as CompositionMode_Source would: straight into the image `p` paints on when it can
/// (one premultiplied image, a usable clip or none), else through Qt box by box.
void fillClipped(QPainter& p, const std::vector<QRect>& boxes, QRgb color, const DeviceClip& clip);

/// Clears the `dirty` region (points, scaled by `scale` to device pixels) of `image`, premultiplied
/// ARGB32, for a new frame: transparent, except where it meets the `band` boxes (device pixels,
/// left to right, not overlapping), which get `color` (premultiplied). The same pixels as clearing
/// the region and then filling the band within it, written once, row by row; nothing outside the
/// image. `parts` is room to work in, kept by the caller from frame to frame.
void clearWithBand(QImage& image, const QRegion& dirty, int scale, const std::vector<QRect>& band, QRgb color,
                   std::vector<QRect>& parts);

/// Small drawings the scene repeats frame after frame (a bulb, a star, a lamp), each made once
/// as an image at the screen's pixel size and then copied to the frame at a whole pixel, which
/// costs a fraction of drawing its anti-aliased shapes again.
///
/// A sharp drawing is made for each quarter-pixel offset of where it lands (`phases` 4: 16
/// images at most per drawing), so what is copied lies within an eighth of a pixel of where a
/// live drawing would fall; a soft one (a glow) is made once and lands on the nearest pixel
/// (`phases` 1). The caller's key names everything else the drawing depends on. When the images take
/// more than `budget` bytes the sheet starts again empty: the scene's drawings are few and
/// small, so that only happens if something asks for ever new ones.
class SpriteSheet
{
public:
    struct Key
    {
        int kind = 0;
        qint64 a = 0, b = 0;
        bool operator==(const Key&) const = default;
    };

    SpriteSheet(qint64 budget, int phases) : budget_(budget), phases_(phases) {}

    /// Draws what `paint(QPainter&)` draws about the origin within `extent` (points), with the
    /// origin at `at` in `p`'s coordinates. When `p` is turned or skewed, or the caches are off,
    /// `paint` draws straight into `p` instead.
    template <typename Paint>
    void draw(QPainter& p, QPointF at, const QRectF& extent, const Key& key, Paint&& paint)
    {
        Placement where;
        if (!drawCaches() || !place(p, at, extent, key, where)) {
            p.save();
            p.translate(at);
            paint(p);
            p.restore();
            return;
        }
        const QImage* img = find(where);
        if (!img) {
            QImage made = blank(where);
            if (!made.isNull()) {
                QPainter sp(&made);
                sp.setRenderHint(QPainter::Antialiasing);
                sp.translate(where.drawAt);
                sp.scale(where.scale, where.scale);
                paint(sp);
            }
            img = store(where, std::move(made));
        }
        if (img) blit(p, where, *img);
    }

    qint64 bytes() const { return bytes_; }
    qsizetype count() const { return images_.size(); }
    /// Where a sprite with its origin at `device` (device pixels) is copied to, in steps of
    /// 1 / `phases` of a pixel: two origins with the same steps are drawn to the same pixels.
    static QPoint snapped(QPointF device, int phases);

private:
    struct FullKey
    {
        Key key;
        qint64 scaleMilli = 0; ///< device pixels per point, in thousandths
        int phase = 0;         ///< the sub-pixel offset, phases × y + x
        bool operator==(const FullKey&) const = default;
    };
    friend size_t qHash(const FullKey& k, size_t seed)
    {
        return qHashMulti(seed, k.key.kind, k.key.a, k.key.b, k.scaleMilli, k.phase);
    }
    struct Placement
    {
        FullKey key;
        double scale = 1;
        QPointF drawAt; ///< where the origin lies in the image, in its pixels
        QPoint corner;  ///< where the image's top-left pixel lands on the device
        QSize size;
    };

    bool place(const QPainter& p, QPointF at, const QRectF& extent, const Key& key, Placement& out) const;
    const QImage* find(const Placement& where) const;
    static QImage blank(const Placement& where);
    const QImage* store(const Placement& where, QImage img);
    static void blit(QPainter& p, const Placement& where, const QImage& img);

    qint64 budget_;
    int phases_;
    qint64 bytes_ = 0;
    QHash<FullKey, QImage> images_;
};
