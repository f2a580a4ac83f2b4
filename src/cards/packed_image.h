#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <vector>

/// An image kept as runs along its rows, for the turned cards. A card turned with its swing is
/// about a third transparent (the corners its turn leaves and the shadow's outer margin), a
/// sixth shadow (black at some alpha) and the rest the card and its clip, nearly all of it
/// opaque. A transparent run keeps no pixels, a shadow run one byte a pixel (its alpha), the
/// others four: a turned card takes a little over half the bytes of its QImage, and copying it
/// skips what is transparent and moves the opaque pixels without blending them.
///
/// Laid over a premultiplied image it gives, to the bit, what QPainter::drawImage gives for the
/// image it was packed from (source over, full opacity): the same per-channel x × a / 255 with
/// Qt's rounding.
class PackedImage
{
public:
    PackedImage() = default;
    /// Packs `img` (converted to premultiplied ARGB32 when it is in another format).
    explicit PackedImage(const QImage& img);

    bool isNull() const { return width_ == 0 || height_ == 0; }
    QSize size() const { return {width_, height_}; }
    /// The bytes it keeps (pixels, alphas, runs and rows).
    qint64 sizeInBytes() const;

    /// Lays it over the premultiplied ARGB32 pixels at `bits` (`bytesPerLine` apart) with its
    /// top-left pixel at `at`, only within `clip`, which must lie inside those pixels.
    void drawOnto(uchar* bits, qsizetype bytesPerLine, QPoint at, const QRect& clip) const;
    /// The same onto `dst` (premultiplied ARGB32), within `clip` and `dst`.
    void drawOnto(QImage& dst, QPoint at, const QRect& clip) const;
    /// The image it was packed from, as premultiplied ARGB32.
    QImage unpacked() const;

    /// Whether packing and copying use AVX2 (eight pixels at a time) where the processor has
    /// it, as they do from the start, or SSE2 (four); for tests of both. Returns whether AVX2
    /// is used now.
    static bool useAvx2(bool on);

private:
    /// What a run of a row holds. A run's header is its kind in the top two bits and its
    /// length in the other fourteen.
    enum Kind : quint16 { clear = 0, shadow = 1, opaque = 2, blend = 3 };
    static constexpr int kindShift = 14;
    static constexpr int longestRun = (1 << kindShift) - 1;
    /// The kind of run a premultiplied pixel belongs in.
    static Kind kindOf(QRgb c);
    /// The first pixel from `x` on, before `limit`, that may not be of `kind`: a step on from
    /// `x` over pixels known to be of it (the rest are told one by one).
    static int sameKindUntil(const QRgb* line, int x, int limit, Kind kind);
    /// Where a row's runs, alphas and pixels begin.
    struct Row
    {
        quint32 run = 0, alpha = 0, pixel = 0;
    };

    int width_ = 0, height_ = 0;
    std::vector<Row> rows_;
    std::vector<quint16> runs_;
    std::vector<quint8> alphas_; ///< of the shadow runs
    std::vector<QRgb> pixels_;   ///< of the opaque and the blended runs
};
