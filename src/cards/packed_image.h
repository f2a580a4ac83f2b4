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
/// opaque, and a good part of that one colour (the card's paper around the picture). A
/// transparent run keeps no pixels, a shadow run one byte a pixel (its alpha), an opaque run
/// three (its colour; the alpha is known), a run of one opaque colour only that colour, and the
/// rest (the clip's and the shadow's edges) four: a turned card with a photo on it takes under
/// half the bytes of its QImage, and copying it skips what is transparent and moves the opaque
/// pixels without blending them.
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
    /// What a run of a row holds. A run's header is its kind in the top three bits and its
    /// length in the other thirteen.
    enum Kind : quint16 { clear = 0, shadow = 1, opaque = 2, blend = 3, fill = 4 };
    static constexpr int kindShift = 13;
    static constexpr int longestRun = (1 << kindShift) - 1;
    /// The fewest pixels of one colour that make a run of their own within an opaque stretch.
    static constexpr int shortestFill = 8;
    /// The bytes kept past the last opaque colour, so that eight of them are read and written
    /// a vector at a time up to the end.
    static constexpr size_t colourSlack = 8;
    /// The kind of run a premultiplied pixel belongs in (opaque, not yet told from fill).
    static Kind kindOf(QRgb c);
    /// The first pixel from `x` on, before `limit`, that may not be of `kind`: a step on from
    /// `x` over pixels known to be of it (the rest are told one by one).
    static int sameKindUntil(const QRgb* line, int x, int limit, Kind kind);
    /// Adds runs of `kind` for `n` pixels, as many as their length needs.
    void addRuns(Kind kind, int n);
    /// Adds the runs of the opaque pixels of `line` from `x` to `end`: runs of one colour where
    /// it holds for `shortestFill` pixels or more, opaque runs between them.
    void addOpaqueRuns(const QRgb* line, int x, int end);
    /// Where a row's runs, alphas, colours and pixels begin.
    struct Row
    {
        quint32 run = 0, alpha = 0, colour = 0, pixel = 0;
    };

    int width_ = 0, height_ = 0;
    std::vector<Row> rows_;
    std::vector<quint16> runs_;
    std::vector<quint8> alphas_;  ///< of the shadow runs
    std::vector<quint8> colours_; ///< of the opaque runs: blue, green and red, as in memory
    std::vector<QRgb> pixels_;    ///< of the blended runs, and each fill's one
};

/// The `n` premultiplied pixels at `s` laid over those at `d` (source over, full opacity): to
/// the bit what QPainter::drawImage gives, eight at a time with AVX2 where the processor has it
/// (see PackedImage::useAvx2).
void sourceOver(QRgb* d, const QRgb* s, int n);
