#include "cards/turned_pixels.h"

#include <algorithm>
#include <cmath>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define STRANDEL_AVX2 1
#endif

namespace {

#if defined(STRANDEL_AVX2)
bool hasAvx2 = __builtin_cpu_supports("avx2");
#else
bool hasAvx2 = false;
#endif

constexpr quint32 channels = 0x00ff00ff;
/// The most rows eight target pixels read beyond the first's, at the steepest turn.
constexpr int mostRows = 3;
/// The bytes the processor fetches from memory at a time.
constexpr int cacheLine = 64;

// a + (b − a) × w / 256, rounded, in two 8-bit channels 16 bits apart (bits 0–7 and 16–23): the
// products stay under 2^16, so the channels never carry into each other.
inline quint32 lerp2(quint32 a, quint32 b, quint32 w)
{
    return ((a * (256 - w) + b * w + 0x00800080) >> 8) & channels;
}

inline QRgb bilinear(QRgb p00, QRgb p10, QRgb p01, QRgb p11, quint32 wx, quint32 wy)
{
    const quint32 rb =
        lerp2(lerp2(p00 & channels, p10 & channels, wx), lerp2(p01 & channels, p11 & channels, wx), wy);
    const quint32 ag = lerp2(lerp2((p00 >> 8) & channels, (p10 >> 8) & channels, wx),
                             lerp2((p01 >> 8) & channels, (p11 >> 8) & channels, wx), wy);
    return rb | (ag << 8);
}

// Where a row's target pixels come from, in 16.16 fixed point: pixel x's centre maps to the
// source point (u + x × du, v + x × dv) + half a pixel, and u, v are the top-left of the four
// source pixels' square (a source pixel's centre at its index plus a half).
struct Row
{
    qint32 u, v, du, dv;
};

struct Source
{
    const uchar* bits;
    qsizetype stride;
    int width, height;
    const QRgb* row(int y) const { return reinterpret_cast<const QRgb*>(bits + stride * y); }
};

QRgb pixelAt(const Source& s, qint32 u, qint32 v)
{
    const qint64 cu = qint64(u) + 0x8000, cv = qint64(v) + 0x8000;
    if (cu < 0 || cv < 0 || cu >= (qint64(s.width) << 16) || cv >= (qint64(s.height) << 16)) return 0;
    const int x = u >> 16, y = v >> 16;
    const int x0 = std::clamp(x, 0, s.width - 1), x1 = std::clamp(x + 1, 0, s.width - 1);
    const int y0 = std::clamp(y, 0, s.height - 1), y1 = std::clamp(y + 1, 0, s.height - 1);
    const QRgb *r0 = s.row(y0), *r1 = s.row(y1);
    return bilinear(r0[x0], r0[x1], r1[x0], r1[x1], quint32(u >> 8) & 0xff, quint32(v >> 8) & 0xff);
}

void pixelsAt(const Source& s, const Row& r, QRgb* out, int from, int to)
{
    for (int x = from; x < to; ++x)
        out[x] = pixelAt(s, r.u + x * r.du, r.v + x * r.dv);
}

// The first x at which a + x × d (d > 0, `inverse` 1 / d) reaches t, exactly: the estimate is
// off by one at most.
inline qint64 reach(qint64 a, qint64 d, double inverse, qint64 t)
{
    qint64 x = qint64(double(t - a) * inverse);
    while (a + x * d < t)
        ++x;
    while (a + (x - 1) * d >= t)
        --x;
    return x;
}

// Narrows [from, to) to the target pixels x of a row where lo ≤ a + x × d < hi, for one of the
// source's axes (fixed point, as the pixels work it out).
void narrow(qint32 a, qint32 d, double inverse, qint64 lo, qint64 hi, int& from, int& to)
{
    qint64 first = 0, end = 0;
    if (d > 0) {
        first = reach(a, d, inverse, lo);
        end = reach(a, d, inverse, hi);
    } else if (d < 0) {
        // Going down: from where it falls below hi to where it falls below lo.
        first = reach(-qint64(a), -qint64(d), -inverse, 1 - hi);
        end = reach(-qint64(a), -qint64(d), -inverse, 1 - lo);
    } else if (a < lo || a >= hi) {
        first = end = from;
    } else {
        first = from;
        end = to;
    }
    from = int(std::clamp<qint64>(first, from, to));
    to = int(std::clamp<qint64>(end, from, to));
}

#if defined(STRANDEL_AVX2)

// a + (b − a) × w / 256, rounded as lerp2 rounds it, in sixteen 16-bit lanes, `w128` being w × 128:
// the rounded high half of (b − a) × w × 128 / 2^15 is just that.
__attribute__((target("avx2"))) inline __m256i lerp16(__m256i a, __m256i b, __m256i w128)
{
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), w128));
}

// Eight pixels' weights along one axis, times 128, in both 16-bit halves of each pixel.
__attribute__((target("avx2"))) inline __m256i weights(__m256i fixed)
{
    const __m256i f = _mm256_and_si256(_mm256_srli_epi32(fixed, 8), _mm256_set1_epi32(0xff));
    return _mm256_slli_epi16(_mm256_or_si256(f, _mm256_slli_epi32(f, 16)), 7);
}

__attribute__((target("avx2"))) inline __m256i load(const QRgb* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// A lane's left and right source pixels in a row, from the row's pixels `p` on from the first
// lane's column: the same for every lane, or one on for those in `nextCol`.
__attribute__((target("avx2"))) inline void columns(const QRgb* p, bool stepsCol, __m256i nextCol,
                                                    __m256i& left, __m256i& right)
{
    const __m256i a = load(p), b = load(p + 1);
    if (!stepsCol) {
        left = a;
        right = b;
        return;
    }
    const __m256i c = load(p + 2);
    left = _mm256_blendv_epi8(a, b, nextCol);
    right = _mm256_blendv_epi8(b, c, nextCol);
}

// Eight pixels from their four source pixels each, by their weights along and across.
__attribute__((target("avx2"))) inline __m256i bilinear8(__m256i p00, __m256i p10, __m256i p01, __m256i p11,
                                                         __m256i wx, __m256i wy)
{
    const __m256i mask = _mm256_set1_epi32(qint32(channels));
    const __m256i rb = lerp16(lerp16(_mm256_and_si256(p00, mask), _mm256_and_si256(p10, mask), wx),
                              lerp16(_mm256_and_si256(p01, mask), _mm256_and_si256(p11, mask), wx), wy);
    const __m256i ag = lerp16(lerp16(_mm256_srli_epi16(p00, 8), _mm256_srli_epi16(p10, 8), wx),
                              lerp16(_mm256_srli_epi16(p01, 8), _mm256_srli_epi16(p11, 8), wx), wy);
    return _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8));
}

// Eight target pixels from lane 0's source point (u, v), every lane's source square a pixel
// inside the source's edges; false when the eight step by more than one column, or by more than
// `mostRows` rows.
__attribute__((target("avx2"))) bool eightAvx2(const Source& s, qint32 u, qint32 v, __m256i laneU,
                                               __m256i laneV, QRgb* out)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), one = _mm256_set1_epi32(1);
    const __m256i fu = _mm256_add_epi32(_mm256_set1_epi32(u), laneU);
    const __m256i fv = _mm256_add_epi32(_mm256_set1_epi32(v), laneV);
    // The source column less the lane, and the source row, are monotonic across the eight: the
    // first and last lanes bound them.
    const int c0 = u >> 16, c7 = (_mm256_extract_epi32(fu, 7) >> 16) - 7;
    const int y0 = v >> 16, y7 = _mm256_extract_epi32(fv, 7) >> 16;
    const int rows = std::abs(y0 - y7);
    if (std::abs(c0 - c7) > 1 || rows > mostRows) return false;
    const int col = std::min(c0, c7), row = std::min(y0, y7);
    const bool stepsCol = c0 != c7;
    const __m256i nextCol = _mm256_cmpeq_epi32(
        _mm256_sub_epi32(_mm256_srai_epi32(fu, 16), _mm256_add_epi32(lanes, _mm256_set1_epi32(col))), one);
    const __m256i wx = weights(fu), wy = weights(fv);
    __m256i p00, p10, p01, p11;
    columns(s.row(row) + col, stepsCol, nextCol, p00, p10);
    columns(s.row(row + 1) + col, stepsCol, nextCol, p01, p11);
    if (rows == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bilinear8(p00, p10, p01, p11, wx, wy));
        return true;
    }
    // Each lane's rows, from the first lane's on, one row on at most within a few degrees and
    // up to `mostRows` for a steeper turn: the lanes k or more rows on take row k's pair on top
    // and row k + 1's below, row after row.
    const __m256i rowOf = _mm256_sub_epi32(_mm256_srai_epi32(fv, 16), _mm256_set1_epi32(row));
    __m256i nextLeft = p01, nextRight = p11;
    for (int k = 1; k <= rows; ++k) {
        __m256i left, right;
        columns(s.row(row + k + 1) + col, stepsCol, nextCol, left, right);
        const __m256i on = _mm256_cmpgt_epi32(rowOf, _mm256_set1_epi32(k - 1));
        p00 = _mm256_blendv_epi8(p00, nextLeft, on);
        p10 = _mm256_blendv_epi8(p10, nextRight, on);
        p01 = _mm256_blendv_epi8(p01, left, on);
        p11 = _mm256_blendv_epi8(p11, right, on);
        nextLeft = left;
        nextRight = right;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bilinear8(p00, p10, p01, p11, wx, wy));
    return true;
}

// The row's pixels [from, to), all of whose source squares lie a pixel inside the source's
// edges, eight at a time; the last eight overlap those before where the pixels do not divide
// by eight.
__attribute__((target("avx2"))) void insideAvx2(const Source& s, const Row& r, QRgb* out, int from, int to)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i laneU = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.du));
    const __m256i laneV = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.dv));
    if (to - from < 8) {
        pixelsAt(s, r, out, from, to);
        return;
    }
    for (int x = from; x < to; x += 8) {
        const int at = std::min(x, to - 8);
        if (!eightAvx2(s, r.u + at * r.du, r.v + at * r.dv, laneU, laneV, out + at))
            pixelsAt(s, r, out, at, at + 8);
    }
}

#endif

// Whether the source's `edgeWidth` outermost rows and columns are all transparent. A target
// pixel that is not inside (its source square reaches within a pixel of an edge) reads only
// those (clamped at the edge): it is transparent too.
bool edgesClear(const Source& s)
{
    constexpr int e = TurnedPixels::edgeWidth;
    if (s.width < 2 * e || s.height < 2 * e) return false;
    auto clear = [](const QRgb* p, int n) { return std::all_of(p, p + n, [](QRgb c) { return c == 0; }); };
    for (int y = 0; y < s.height; ++y) {
        const QRgb* row = s.row(y);
        if (y < e || y >= s.height - e) {
            if (!clear(row, s.width)) return false;
        } else if (!clear(row, e) || !clear(row + s.width - e, e)) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace TurnedPixels {

void clearEdges(QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.isNull()) return;
    const int w = image.width(), h = image.height(), e = std::min({edgeWidth, w, h});
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (y < e || y >= h - e) {
            std::fill(row, row + w, QRgb(0));
        } else {
            std::fill(row, row + e, QRgb(0));
            std::fill(row + w - e, row + w, QRgb(0));
        }
    }
}

bool draw(const QImage& src, const QTransform& srcToDst, QImage& dst)
{
    if (src.format() != QImage::Format_ARGB32_Premultiplied ||
        dst.format() != QImage::Format_ARGB32_Premultiplied || src.isNull() || dst.isNull())
        return false;
    // Along a target row the source column must step by one a pixel, give or take
    // `steepestAlong`, and the source row by no more than `steepest`: a turn of up to 25° at a
    // scale of about one, as a card's image is made for the screen's density.
    bool invertible = false;
    const QTransform back = srcToDst.inverted(&invertible);
    if (!invertible || srcToDst.type() > QTransform::TxRotate) return false;
    if (std::abs(back.m11() - 1) > steepestAlong || std::abs(back.m12()) > steepest) return false;
    // The largest image is well inside 16.16 fixed point.
    if (src.width() > 8192 || src.height() > 8192 || dst.width() > 8192 || dst.height() > 8192) return false;

    const Source s{src.constBits(), src.bytesPerLine(), src.width(), src.height()};
    const bool clearEdges = edgesClear(s);
    auto fixed = [](double f) { return qint32(std::llround(f * 65536)); };
    const qint32 du = fixed(back.m11()), dv = fixed(back.m12());
    const double inverseU = du ? 1.0 / du : 0, inverseV = dv ? 1.0 / dv : 0;
    // Each row's first pixel centre mapped back, as QTransform::map works it out (written out
    // here: the call cost a twentieth of a turn).
    const double m11 = back.m11(), m12 = back.m12(), m21 = back.m21(), m22 = back.m22();
    const double dx = back.dx(), dy = back.dy();
    // A card's image is seldom in the cache when a turn needs it, and a target row reads a
    // dozen source rows a few pixels each, which the processor does not see coming: the source's
    // lines are fetched in the order they lie in memory, each once, as far as the rows that the
    // target row `ahead` rows on reads (it roughly halved a turn from a cold cache).
    constexpr int ahead = 2;
    const uchar* fetched = s.bits;
    for (int y = 0; y < dst.height(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
        const double v0 = m12 * 0.5 + m22 * (y + ahead + 0.5) + dy, v1 = v0 + m12 * dst.width();
        const uchar* until = s.bits + s.stride * std::clamp(int(std::max(v0, v1)) + 2, 0, s.height);
        for (; fetched < until; fetched += cacheLine)
            __builtin_prefetch(fetched);
        const double cy = y + 0.5;
        const Row r{fixed(m11 * 0.5 + m21 * cy + dx - 0.5), fixed(m12 * 0.5 + m22 * cy + dy - 0.5), du, dv};
        // The pixels whose centres fall inside the source (the rest are transparent), and of
        // those the ones whose source squares lie a pixel inside its edges.
        int from = 0, to = dst.width();
        narrow(r.u, r.du, inverseU, -0x8000, (qint64(s.width) << 16) - 0x8000, from, to);
        narrow(r.v, r.dv, inverseV, -0x8000, (qint64(s.height) << 16) - 0x8000, from, to);
        std::fill(out, out + from, QRgb(0));
        std::fill(out + to, out + dst.width(), QRgb(0));
        int inFrom = from, inTo = to;
        narrow(r.u, r.du, inverseU, 1 << 16, qint64(s.width - 2) << 16, inFrom, inTo);
        narrow(r.v, r.dv, inverseV, 1 << 16, qint64(s.height - 2) << 16, inFrom, inTo);
        if (inFrom >= inTo) inFrom = inTo = to;
        // The pixels near the edges, one by one, unless they are all transparent: the slanted
        // top and bottom edges of a card turned a little cross dozens of a row's pixels.
        if (clearEdges) {
            std::fill(out + from, out + inFrom, QRgb(0));
            std::fill(out + inTo, out + to, QRgb(0));
        } else {
            pixelsAt(s, r, out, from, inFrom);
            pixelsAt(s, r, out, inTo, to);
        }
#if defined(STRANDEL_AVX2)
        if (hasAvx2) {
            insideAvx2(s, r, out, inFrom, inTo);
            continue;
        }
#endif
        pixelsAt(s, r, out, inFrom, inTo);
    }
    return true;
}

bool quick()
{
    return hasAvx2;
}

bool useAvx2(bool on)
{
#if defined(STRANDEL_AVX2)
    hasAvx2 = on && __builtin_cpu_supports("avx2");
#else
    Q_UNUSED(on);
#endif
    return hasAvx2;
}

} // namespace TurnedPixels
