#include "scene/rope_stroke.h"

#include "cards/packed_image.h"
#include "scene/sprites.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace {

// Columns copied to the painter in one piece: each piece spans only the rows its part of the
// line reaches, so the copies cover little more than the strokes themselves.
constexpr int pieceColumns = 64;

/// The scratch space of one painting thread, kept between frames: one piece of the strokes at a
/// time, small enough to stay in the processor's nearest cache.
struct Band
{
    std::vector<quint32> pixels;  // premultiplied ARGB by rows, all transparent between pieces
    std::vector<float> coverage;  // of the layer being drawn, by rows `stride` apart, all zero between layers
    std::vector<int> first, last; // columns the layer covers in each row (last < first: none)
    std::vector<float> across;    // a segment's columns: how far each one's middle lies from its start
    std::vector<float> along;     // the same times the segment's run across
    std::vector<quint32> wanted;  // each column: all bits set where the piece draws it
    std::vector<quint32> shades;  // a row's colours, as a layer lays them over the pixels
    std::vector<int> from, to;    // a segment's columns in each row
    std::vector<float> py;        // each row's middle from the segment's start
    int width = 0, height = 0, stride = 0;
    int wantedFrom = 0, wantedTo = -1; // the first and the last column drawn

    void reserve(int w, int h)
    {
        // Rows of whole groups of eight columns, worked out eight at a time.
        stride = (w + 7) / 8 * 8;
        const size_t n = size_t(w) * size_t(h), cells = size_t(stride) * size_t(h);
        if (pixels.size() < n) pixels.assign(n, 0);
        if (coverage.size() < cells) coverage.assign(cells, 0.f);
        if (first.size() < size_t(h)) {
            first.resize(size_t(h));
            last.resize(size_t(h));
            from.resize(size_t(h));
            to.resize(size_t(h));
            py.resize(size_t(h));
        }
        if (across.size() < size_t(stride)) {
            across.resize(size_t(stride));
            along.resize(size_t(stride));
            wanted.resize(size_t(stride));
            shades.resize(size_t(stride));
        }
        width = w;
        height = h;
        untouched();
    }
    void untouched()
    {
        std::fill_n(first.begin(), height, width);
        std::fill_n(last.begin(), height, -1);
    }
    float* row(int y) { return coverage.data() + size_t(y) * size_t(stride); }
};

thread_local Band band;

// Each channel of a premultiplied colour times `k` / 255, rounded; two channels at a time.
inline quint32 multiplied(quint32 c, quint32 k)
{
    quint32 redBlue = (c & 0xff00ff) * k;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 alphaGreen = ((c >> 8) & 0xff00ff) * k;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

// How much of a pixel lies on the near side of a line at `s` from its centre (negative: the
// centre is beyond it), for a line whose normal has components `a` >= `b` >= 0 (`a` at least
// 0.7): the pixel's area swept as the line moves across it, linear where the line crosses two
// opposite sides and quadratic near the corners.
inline float halfPlane(float s, float a, float b)
{
    const float h = 0.5f * (a + b), k = 0.5f * (a - b);
    if (s <= -h) return 0.f;
    if (s >= h) return 1.f;
    if (s < -k) return (s + h) * (s + h) / (2 * a * b);
    if (s > k) return 1.f - (h - s) * (h - s) / (2 * a * b);
    return 0.5f + s / a;
}

/// How much of a pixel a band `2 * r` wide covers, by the distance of the pixel's centre from
/// the band's middle line, for lines of a few slopes. Working the area out for every pixel
/// took most of the strokes' time in branches the processor could not foresee; the table
/// holds the same figures every `1 / perPixel` of a pixel, read between two entries.
class CoverageTable
{
public:
    static constexpr int slopes = 17; // the line's slope (its lesser over its greater extent) 0 to 1
    static constexpr float perPixel = 16;

    explicit CoverageTable(float r) : radius_(r), length_(int(std::ceil((r + 1) * perPixel)) + 2)
    {
        values_.resize(size_t(slopes) * size_t(length_));
        for (int k = 0; k < slopes; ++k) {
            const float t = float(k) / float(slopes - 1);
            const float a = 1 / std::sqrt(1 + t * t), b = t * a;
            for (int i = 0; i < length_; ++i) {
                const float dist = float(i) / perPixel;
                values_[size_t(k * length_ + i)] =
                    std::clamp(halfPlane(r - dist, a, b) - halfPlane(-r - dist, a, b), 0.f, 1.f);
            }
            // Beyond the band's reach nothing is covered, however far the pixel lies.
            values_[size_t(k * length_ + length_ - 1)] = values_[size_t(k * length_ + length_ - 2)] = 0.f;
        }
    }
    float radius() const { return radius_; }
    /// The entries for a line whose normal has components `a` >= `b` >= 0.
    const float* forSlope(float a, float b) const
    {
        const int k = a > 0 ? int(b / a * float(slopes - 1) + 0.5f) : 0;
        return values_.data() + size_t(std::clamp(k, 0, slopes - 1)) * size_t(length_);
    }
    /// The last distance (in table steps) that may be read between two entries.
    float lastStep() const { return float(length_ - 2); }

private:
    float radius_;
    int length_;
    std::vector<float> values_;
};

// The tables of the radii drawn lately (a string's layers keep theirs from frame to frame).
const CoverageTable& tableFor(float r)
{
    thread_local std::vector<CoverageTable> tables;
    for (const CoverageTable& t : tables)
        if (t.radius() == r) return t;
    if (tables.size() >= 6) tables.erase(tables.begin());
    return tables.emplace_back(r);
}

/// One segment's coverage of rows of the band, each in the columns from its `from` to its `to`
/// (whole groups of eight): each pixel gets the larger of what it had and what the segment
/// gives it, in the columns the band draws (its `wanted`). The figures for a pixel come from
/// its own place (its column's `across` and `along`, its row's `py`), never stepped to, so
/// that they are the same to the bit wherever the band starts.
struct SegmentRows
{
    Band& band;
    int top, bottom; // the rows, of which those with `to` <= `from` are left alone
    float dx, dy, inverseLength;
    const float* coverage; // the table for the segment's slope
    float lastStep;
};

inline void coverRows(const SegmentRows& s)
{
    Band& b = s.band;
    for (int y = s.top; y <= s.bottom; ++y) {
        float* row = b.row(y);
        const float py = b.py[size_t(y)];
        for (int x = b.from[size_t(y)]; x < b.to[size_t(y)]; ++x) {
            const float t = std::clamp((b.along[size_t(x)] + py * s.dy) * s.inverseLength, 0.f, 1.f);
            const float ox = b.across[size_t(x)] - t * s.dx, oy = py - t * s.dy;
            const float step = std::min(std::sqrt(ox * ox + oy * oy) * CoverageTable::perPixel, s.lastStep);
            const int k = int(step);
            const float c = s.coverage[k] + (step - float(k)) * (s.coverage[k + 1] - s.coverage[k]);
            if (b.wanted[size_t(x)]) row[x] = std::max(row[x], c);
        }
    }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define STRANDEL_STROKES_AVX2 1
// The same eight columns at a time, where the processor has AVX2: the same operations in the
// same order, so the same figures.
__attribute__((target("avx2"))) void coverRowsAvx2(const SegmentRows& s)
{
    Band& b = s.band;
    const __m256 dx = _mm256_set1_ps(s.dx), dy = _mm256_set1_ps(s.dy),
                 inverse = _mm256_set1_ps(s.inverseLength);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), last = _mm256_set1_ps(s.lastStep);
    const __m256 perPixel = _mm256_set1_ps(CoverageTable::perPixel);
    for (int y = s.top; y <= s.bottom; ++y) {
        float* row = b.row(y);
        const __m256 py = _mm256_set1_ps(b.py[size_t(y)]);
        const __m256 pyDy = _mm256_mul_ps(py, dy);
        for (int x = b.from[size_t(y)]; x < b.to[size_t(y)]; x += 8) {
            const __m256 t = _mm256_min_ps(
                _mm256_max_ps(
                    _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(&b.along[size_t(x)]), pyDy), inverse), zero),
                one);
            const __m256 ox = _mm256_sub_ps(_mm256_loadu_ps(&b.across[size_t(x)]), _mm256_mul_ps(t, dx));
            const __m256 oy = _mm256_sub_ps(py, _mm256_mul_ps(t, dy));
            const __m256 step = _mm256_min_ps(
                _mm256_mul_ps(_mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(ox, ox), _mm256_mul_ps(oy, oy))),
                              perPixel),
                last);
            const __m256i k = _mm256_cvttps_epi32(step);
            const __m256 frac = _mm256_sub_ps(step, _mm256_cvtepi32_ps(k));
            const __m256 c0 = _mm256_i32gather_ps(s.coverage, k, 4),
                         c1 = _mm256_i32gather_ps(s.coverage + 1, k, 4);
            const __m256 wanted = _mm256_castsi256_ps(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&b.wanted[size_t(x)])));
            const __m256 c =
                _mm256_and_ps(_mm256_add_ps(c0, _mm256_mul_ps(frac, _mm256_sub_ps(c1, c0))), wanted);
            _mm256_storeu_ps(row + x, _mm256_max_ps(_mm256_loadu_ps(row + x), c));
        }
    }
}

bool strokesAvx2 = __builtin_cpu_supports("avx2");
#endif

// Marks each pixel within reach of the segments with the largest coverage any of them gives it,
// in the columns the band draws (its `wanted`). Each row of a segment is searched only across
// the columns its line passes within reach (its box's, for a level line), which keeps a long
// sloping segment from searching a wide box, and between the first and the last column drawn:
// a frame's clip often wants a few columns of a piece.
//
// `pts` are device pixels, `offset` moves the layer from them, and the band's top left pixel lies
// at `corner`. A pixel's coverage is the same to the bit wherever the band starts (whatever the
// frame's clip): the layer is moved before the band's whole-pixel corner is taken off, which
// leaves the figures exact, and each pixel is worked out from its own place, not stepped to.
void cover(Band& b, const std::vector<QPointF>& pts, QPointF offset, QPoint corner, double r)
{
    const double reach = r + 1;
    const CoverageTable& table = tableFor(float(r));
    const QPointF origin(corner);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF a = (pts[i] + offset) - origin, e = (pts[i + 1] + offset) - origin;
        if (std::max(a.x(), e.x()) + reach < 0 || std::min(a.x(), e.x()) - reach > b.width ||
            std::max(a.y(), e.y()) + reach < 0 || std::min(a.y(), e.y()) - reach > b.height)
            continue;
        const QPointF d = e - a;
        const double lengthSquared = QPointF::dotProduct(d, d);
        const float dx = float(d.x()), dy = float(d.y());
        const float inverseLength = lengthSquared > 0 ? float(1 / lengthSquared) : 0.f;
        // The pixel's extent across the segment, from the segment's direction.
        const double length = std::sqrt(lengthSquared);
        const float* coverage =
            length > 0 ? table.forSlope(float(std::max(std::abs(d.x()), std::abs(d.y())) / length),
                                        float(std::min(std::abs(d.x()), std::abs(d.y())) / length))
                       : table.forSlope(1, 0);
        const double left = std::min(a.x(), e.x()), right = std::max(a.x(), e.x());
        const int x0 = std::max(b.wantedFrom, int(std::floor(left - reach)));
        const int x1 = std::min(b.wantedTo, int(std::ceil(right + reach)));
        const int y0 = std::max(0, int(std::floor(std::min(a.y(), e.y()) - reach)));
        const int y1 = std::min(b.height - 1, int(std::ceil(std::max(a.y(), e.y()) + reach)));
        if (x1 < x0 || y1 < y0) continue;
        // The columns' places along the segment (0 at `a`, 1 at `e`, times its length squared)
        // in whole groups of eight; the nearest point of the segment is that place held to its
        // ends. (A segment of no length is only its end.)
        const int groupFrom = x0 / 8 * 8, groupTo = std::min(b.stride, (x1 / 8 + 1) * 8);
        for (int x = groupFrom; x < groupTo; ++x) {
            b.across[size_t(x)] = float(x + 0.5 - a.x());
            b.along[size_t(x)] = b.across[size_t(x)] * dx;
        }
        // Across a sloping line, a row's pixels within reach lie within reach / sin of where the
        // line crosses the row's middle.
        const bool sloping = std::abs(d.y()) > 1e-6;
        const double halfAcross = sloping ? reach * length / std::abs(d.y()) : 0;
        const double run = sloping ? d.x() / d.y() : 0;
        for (int y = y0; y <= y1; ++y) {
            int lo = x0, hi = x1;
            if (sloping) {
                const double crossing = a.x() + (y + 0.5 - a.y()) * run;
                lo = std::max(x0, int(std::floor(crossing - halfAcross - 0.5)));
                hi = std::min(x1, int(std::ceil(crossing + halfAcross)));
            }
            const int from = lo / 8 * 8, to = hi < lo ? from : std::min(groupTo, (hi / 8 + 1) * 8);
            b.from[size_t(y)] = from;
            b.to[size_t(y)] = to;
            b.py[size_t(y)] = float(y + 0.5 - a.y());
            if (to > from) {
                b.first[size_t(y)] = std::min(b.first[size_t(y)], from);
                b.last[size_t(y)] = std::max(b.last[size_t(y)], std::min(b.width, to) - 1);
            }
        }
        const SegmentRows rows{b, y0, y1, dx, dy, inverseLength, coverage, table.lastStep()};
#if defined(STRANDEL_STROKES_AVX2)
        if (strokesAvx2) {
            coverRowsAvx2(rows);
            continue;
        }
#endif
        coverRows(rows);
    }
}

// Lays the colour over the band where the layer covers it, and clears the coverage.
void paintLayer(Band& b, const QColor& color)
{
    // The colour at each level of coverage.
    std::array<quint32, 256> shade;
    const QRgb premultiplied = qPremultiply(color.rgba());
    for (quint32 k = 0; k < shade.size(); ++k)
        shade[k] = multiplied(premultiplied, k);
    for (int y = 0; y < b.height; ++y) {
        const int from = b.first[size_t(y)], to = b.last[size_t(y)];
        if (to < from) continue;
        float* row = b.row(y);
        quint32* shades = b.shades.data();
        for (int x = from; x <= to; ++x) {
            const float cov = row[x];
            shades[x - from] = cov > 0.f ? shade[size_t(cov * 255.f + 0.5f)] : 0;
            row[x] = 0.f;
        }
        sourceOver(b.pixels.data() + size_t(y) * size_t(b.width) + from, shades, to - from + 1);
    }
    b.untouched();
}

// Works out the strokes' pixels of `piece` (device pixels) in the `wanted` columns into the band.
void drawPiece(Band& b, const QRect& piece, const std::vector<QPointF>& pts,
               std::initializer_list<StrokeLayer> layers, double scale, const bool* wanted)
{
    b.reserve(piece.width(), piece.height());
    b.wantedFrom = b.width;
    b.wantedTo = -1;
    for (int x = 0; x < b.stride; ++x) {
        const bool drawn = x < b.width && wanted[x];
        b.wanted[size_t(x)] = drawn ? ~0u : 0u;
        if (drawn) {
            b.wantedFrom = std::min(b.wantedFrom, x);
            b.wantedTo = x;
        }
    }
    for (const StrokeLayer& l : layers) {
        cover(b, pts, l.offset * scale, piece.topLeft(), l.width * scale / 2);
        paintLayer(b, l.color);
    }
}

} // namespace

/// The kept pieces as drawRopeStrokes reads and makes them.
struct KeptStrokes
{
    static constexpr int columns = RopeStrokeCache::columns;
    /// The pixels of the piece at `at` (its place) for `rect`, worked out in the band `b` where
    /// `wanted` and not kept yet, as an image over the kept pixels.
    static QImage piece(RopeStrokeCache& cache, int at, const QRect& rect, const std::vector<QPointF>& pts,
                        std::initializer_list<StrokeLayer> layers, double scale, double margin,
                        const std::array<bool, columns>& wanted, Band& b);
};

QImage KeptStrokes::piece(RopeStrokeCache& cache, int at, const QRect& rect, const std::vector<QPointF>& pts,
                          std::initializer_list<StrokeLayer> layers, double scale, double margin,
                          const std::array<bool, columns>& wanted, Band& b)
{
    std::vector<double>& key = cache.key_;
    // What the piece's pixels come from: the layers, the scale, its rows and columns, and the
    // segments that reach its columns (more of them than the strokes need, never fewer).
    key.clear();
    key.insert(key.end(),
               {scale, double(rect.left()), double(rect.top()), double(rect.right()), double(rect.bottom())});
    for (const StrokeLayer& l : layers)
        key.insert(key.end(), {double(qPremultiply(l.color.rgba())), l.width, l.offset.x(), l.offset.y()});
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF a = pts[i], e = pts[i + 1];
        if (std::max(a.x(), e.x()) + margin < rect.left() ||
            std::min(a.x(), e.x()) - margin > rect.right() + 1)
            continue;
        key.insert(key.end(), {double(i), a.x(), a.y(), e.x(), e.y()});
    }
    if (size_t(at) >= cache.pieces_.size()) cache.pieces_.resize(size_t(at) + 1);
    RopeStrokeCache::Piece& kept = cache.pieces_[size_t(at)];
    const size_t n = size_t(rect.width()) * size_t(rect.height());
    if (kept.made != key) {
        kept.made = key;
        kept.pixels.assign(n, 0);
        kept.done.fill(false);
    }
    std::array<bool, columns> needed{};
    int anew = 0, again = 0;
    for (int c = 0; c < rect.width(); ++c) {
        if (!wanted[size_t(c)]) continue;
        needed[size_t(c)] = !kept.done[size_t(c)];
        (needed[size_t(c)] ? anew : again) += 1;
    }
    cache.worked_ += anew;
    cache.kept_ += again;
    if (anew > 0) {
        // Drawn straight over the kept pixels, which are transparent in the columns not worked out
        // yet, as the band's own are; the band gets its own back, still transparent.
        std::swap(b.pixels, kept.pixels);
        drawPiece(b, rect, pts, layers, scale, needed.data());
        std::swap(b.pixels, kept.pixels);
        for (int c = 0; c < rect.width(); ++c)
            kept.done[size_t(c)] = kept.done[size_t(c)] || needed[size_t(c)];
    }
    return QImage(reinterpret_cast<uchar*>(kept.pixels.data()), rect.width(), rect.height(),
                  qsizetype(rect.width()) * 4, QImage::Format_ARGB32_Premultiplied);
}

bool drawRopeStrokes(QPainter& p, const QPolygonF& line, std::initializer_list<StrokeLayer> layers,
                     RopeStrokeCache* kept)
{
    if (line.size() < 2 || layers.size() == 0) return true;
    // Device pixels are worked out from the painter's transform, which may only move and scale
    // evenly (a screen's pixel ratio).
    const QTransform device = p.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 ||
        std::abs(device.m11() - device.m22()) > 1e-9)
        return false;
    if (p.worldTransform().type() > QTransform::TxTranslate) return false;
    // Then the scale is the device's own pixel ratio: the images are copied with it, one image
    // pixel to one device pixel.
    const double scale = device.m11();

    std::vector<QPointF> pts;
    pts.reserve(size_t(line.size()));
    for (const QPointF& q : line)
        pts.push_back(device.map(q));
    double margin = 0;
    for (const StrokeLayer& l : layers)
        margin = std::max(margin, l.width * scale / 2 + std::hypot(l.offset.x(), l.offset.y()) * scale + 2);
    double left = pts.front().x(), right = left, top = pts.front().y(), bottom = top;
    for (const QPointF& q : pts) {
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
    }
    // Only where the painter can paint: within the device, and within its clip (the frame's
    // changed region).
    const QPaintDevice* dev = p.device();
    const double devicePixels = dev->devType() == QInternal::Widget ? dev->devicePixelRatio() : 1.0;
    const QRect deviceRect(0, 0, int(dev->width() * devicePixels), int(dev->height() * devicePixels));
    QRect area = QRectF(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin))
                     .toAlignedRect()
                     .intersected(deviceRect);
    if (p.hasClipping()) area = area.intersected(device.mapRect(p.clipBoundingRect()).toAlignedRect());
    if (area.isEmpty()) return true;

    // Piece by piece, each as tall as the strokes within its columns.
    const DeviceClip clip = DeviceClip::of(p);
    Band& b = band;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Kept pieces lie at fixed columns and reach all the rows their strokes do, whatever this
    // frame's clip.
    static_assert(RopeStrokeCache::columns == pieceColumns);
    const int first = kept ? area.left() / pieceColumns * pieceColumns : area.left();
    for (int x0 = first; x0 <= area.right(); x0 += pieceColumns) {
        const int x1 = std::min(kept ? deviceRect.width() : area.right() + 1, x0 + pieceColumns);
        double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
        for (const StrokeLayer& l : layers) {
            const QPointF shift = l.offset * scale;
            const double reach = l.width * scale / 2 + 1;
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                const QPointF a = pts[i] + shift, e = pts[i + 1] + shift;
                if (std::max(a.x(), e.x()) + reach < x0 || std::min(a.x(), e.x()) - reach > x1) continue;
                lo = std::min(lo, std::min(a.y(), e.y()) - reach);
                hi = std::max(hi, std::max(a.y(), e.y()) + reach);
            }
        }
        const int rowTop = std::max(kept ? 0 : area.top(), int(std::floor(lo)));
        const int rowBottom = std::min(kept ? deviceRect.bottom() : area.bottom(), int(std::ceil(hi)));
        if (rowBottom < rowTop) continue;
        const QRect piece(x0, rowTop, x1 - x0, rowBottom - rowTop + 1);
        // Only the columns the frame repaints: a breeze repaints short pieces of the string and
        // the tops of a few cards.
        std::array<bool, pieceColumns> wanted;
        if (clip.clipped && clip.usable) {
            wanted.fill(false);
            bool any = false;
            for (const QRect& c : clip.region) {
                if (c.top() > piece.bottom()) break;
                const QRect part = c & piece;
                if (part.isEmpty()) continue;
                std::fill(wanted.begin() + (part.left() - piece.left()),
                          wanted.begin() + (part.right() - piece.left() + 1), true);
                any = true;
            }
            if (!any) continue;
        } else {
            wanted.fill(true);
        }
        if (kept) {
            copyClipped(
                p, piece.topLeft(),
                KeptStrokes::piece(*kept, x0 / pieceColumns, piece, pts, layers, scale, margin, wanted, b),
                clip);
            continue;
        }
        drawPiece(b, piece, pts, layers, scale, wanted.data());
        // The image borrows the band's pixels (nothing is copied), one to a device pixel.
        const QImage shown(reinterpret_cast<uchar*>(b.pixels.data()), b.width, b.height,
                           qsizetype(b.width) * 4, QImage::Format_ARGB32_Premultiplied);
        copyClipped(p, piece.topLeft(), shown, clip);
        std::fill_n(b.pixels.begin(), size_t(b.width) * size_t(b.height), 0u);
    }
    p.restore();
    return true;
}

bool strokesUseAvx2(bool on)
{
#if defined(STRANDEL_STROKES_AVX2)
    strokesAvx2 = on && __builtin_cpu_supports("avx2");
    return strokesAvx2;
#else
    Q_UNUSED(on);
    return false;
#endif
}
