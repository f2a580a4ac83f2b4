#include "cards/packed_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace {

// x × a / 255 in each of the four channels, rounded as Qt's raster engine rounds it
// (t + t / 256 + 128) / 256, two channels at a time in each half of a 64-bit word.
inline QRgb byteMul(QRgb x, quint32 a)
{
    constexpr quint64 mask = 0x00ff00ff00ff00ffULL;
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & mask) * a;
    t = ((t + ((t >> 8) & mask) + 0x0080008000800080ULL) >> 8) & mask;
    return QRgb(t) | QRgb(t >> 24);
}

#if defined(__SSE2__)
// The same for eight 16-bit channels (two pixels) and eight factors.
inline __m128i byteMul(__m128i x, __m128i a, __m128i half)
{
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
}
#endif

// Source over, premultiplied: s + d × (1 − alpha of s).
inline QRgb over(QRgb s, QRgb d)
{
    return s + byteMul(d, 255 - qAlpha(s));
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define STRANDEL_AVX2 1
// Eight pixels at a time, where the processor has AVX2 (as Qt's own blending does).

// x × a / 255 in sixteen 16-bit lanes, rounded as byteMul.
__attribute__((target("avx2"))) inline __m256i byteMul16(__m256i x, __m256i a, __m256i half)
{
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), half), 8);
}

// Eight premultiplied pixels `src` over the eight at `d`.
__attribute__((target("avx2"))) inline void over8(QRgb* d, __m256i src)
{
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255),
                  half = _mm256_set1_epi16(0x80);
    // Each pixel's alpha in the four 16-bit lanes of its channels, for the low and the high
    // two pixels of each 128-bit half (as the unpacking below splits them).
    const __m256i lowAlphas = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, //
                                               3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i highAlphas =
        _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11, -1, 11,
                         -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m256i lo = _mm256_sub_epi16(full, _mm256_shuffle_epi8(src, lowAlphas));
    const __m256i hi = _mm256_sub_epi16(full, _mm256_shuffle_epi8(src, highAlphas));
    const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i under = _mm256_packus_epi16(byteMul16(_mm256_unpacklo_epi8(dst, zero), lo, half),
                                              byteMul16(_mm256_unpackhi_epi8(dst, zero), hi, half));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_add_epi32(src, under));
}

__attribute__((target("avx2"))) int shadowOverAvx2(QRgb* d, const quint8* a, int n)
{
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        long long eight;
        std::memcpy(&eight, a + k, sizeof eight);
        const __m256i alpha = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
        over8(d + k, _mm256_slli_epi32(alpha, 24));
    }
    return k;
}

__attribute__((target("avx2"))) int blendOverAvx2(QRgb* d, const QRgb* s, int n)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xff000000u));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k));
        const __m256i alpha = _mm256_and_si256(src, alphaMask);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), src);
        else if (!_mm256_testz_si256(src, src))
            over8(d + k, src);
    }
    return k;
}

// Each 128-bit half spreads four colours (twelve bytes) to four pixels; the alpha is or-ed in.
__attribute__((target("avx2"))) inline __m128i spreadFour(__m128i v)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm_or_si128(_mm_shuffle_epi8(v, spread), _mm_set1_epi32(int(0xff000000u)));
}

__attribute__((target("avx2"))) inline void opaqueEight(QRgb* d, const quint8* c)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 12));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_or_si256(_mm256_shuffle_epi8(both, spread),
                                                                       _mm256_set1_epi32(int(0xff000000u))));
}

__attribute__((target("avx2"))) inline void opaqueFour(QRgb* d, const quint8* c)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     spreadFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c))));
}

// Opaque pixels from their colours (three bytes each, read sixteen at a time), eight or four
// at a time. The last pixels are written again by a group that ends with them: a copy may
// overlap itself. Returns how many it wrote: all but fewer than four.
__attribute__((target("avx2"))) int opaqueFromAvx2(QRgb* d, const quint8* c, int n)
{
    if (n >= 8) {
        for (int k = 0; k + 8 <= n; k += 8)
            opaqueEight(d + k, c + 3 * k);
        if (n % 8) opaqueEight(d + n - 8, c + 3 * (n - 8));
        return n;
    }
    if (n >= 4) {
        opaqueFour(d, c);
        opaqueFour(d + n - 4, c + 3 * (n - 4));
        return n;
    }
    return 0;
}

// The colours of four opaque pixels at a time, twelve bytes written as sixteen (the next four,
// or the slack, are written again after).
__attribute__((target("avx2"))) int coloursOfAvx2(quint8* c, const QRgb* s, int n)
{
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 3 * k), _mm_shuffle_epi8(v, gather));
    }
    return k;
}

// The first pixel from `x` on (before `end` − 1) that the next one repeats, eight at a time.
__attribute__((target("avx2"))) int repeatFromAvx2(const QRgb* line, int x, int end)
{
    for (; x + 9 <= end; x += 8) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + x));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + x + 1));
        const auto same = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi32(here, next)));
        if (same) return x + std::countr_zero(same) / 4;
    }
    return x;
}

// The first pixel from `x` on (before `end`) that is not `c`, eight at a time.
__attribute__((target("avx2"))) int sameUntilAvx2(const QRgb* line, int x, int end, QRgb c)
{
    const __m256i colour = _mm256_set1_epi32(int(c));
    for (; x + 8 <= end; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + x));
        const auto other = ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi32(v, colour)));
        if (other) return x + std::countr_zero(other) / 4;
    }
    return x;
}

__attribute__((target("avx2"))) int fillAvx2(QRgb* d, int n, QRgb c)
{
    const __m256i colour = _mm256_set1_epi32(int(c));
    if (n < 8) return 0;
    for (int k = 0; k + 8 <= n; k += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), colour);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8), colour);
    return n;
}

bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

#if defined(__SSE2__)
// Four premultiplied pixels `src` over the four at `d` (as over8, four at a time).
inline void over4(QRgb* d, __m128i src)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(0x80);
    const __m128i slo = _mm_unpacklo_epi8(src, zero), shi = _mm_unpackhi_epi8(src, zero);
    // Each pixel's alpha (the fourth of its 16-bit lanes) in all four of them.
    const __m128i lo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff));
    const __m128i hi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff));
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i under = _mm_packus_epi16(byteMul(_mm_unpacklo_epi8(dst, zero), lo, half),
                                           byteMul(_mm_unpackhi_epi8(dst, zero), hi, half));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_add_epi32(src, under));
}
#endif

// A shadow's pixels of alpha `a` over `d`: black at that alpha, source over.
void shadowOver(QRgb* d, const quint8* a, int n)
{
    int k = 0;
#if defined(STRANDEL_AVX2)
    if (hasAvx2) k = shadowOverAvx2(d, a, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4) {
        int four;
        std::memcpy(&four, a + k, sizeof four);
        const __m128i alpha = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        over4(d + k, _mm_slli_epi32(alpha, 24));
    }
#endif
    for (; k < n; ++k)
        d[k] = QRgb(quint32(a[k]) << 24) + byteMul(d[k], 255 - quint32(a[k]));
}

// Premultiplied pixels `s` over `d`, source over.
void blendOver(QRgb* d, const QRgb* s, int n)
{
    int k = 0;
#if defined(STRANDEL_AVX2)
    if (hasAvx2) k = blendOverAvx2(d, s, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), alphaMask = _mm_set1_epi32(int(0xff000000u));
    for (; k + 4 <= n; k += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alphaMask), alphaMask)) == 0xffff)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), src);
        else if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) != 0xffff)
            over4(d + k, src);
    }
#endif
    for (; k < n; ++k)
        d[k] = over(s[k], d[k]);
}

// `n` pixels of colour `c` (the compiler leaves a loop of unknown length unrolled by one).
void fillWith(QRgb* d, int n, QRgb c)
{
    int k = 0;
#if defined(STRANDEL_AVX2)
    if (hasAvx2) k = fillAvx2(d, n, c);
#endif
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(int(c));
    for (; k + 4 <= n; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), colour);
#endif
    for (; k < n; ++k)
        d[k] = c;
}

// Opaque pixels from their colours.
void opaqueFrom(QRgb* d, const quint8* c, int n)
{
    int k = 0;
#if defined(STRANDEL_AVX2)
    if (hasAvx2) k = opaqueFromAvx2(d, c, n);
#endif
    for (; k < n; ++k)
        d[k] = 0xff000000u | quint32(c[3 * k]) | quint32(c[3 * k + 1]) << 8 | quint32(c[3 * k + 2]) << 16;
}

// The colours of opaque pixels.
void coloursOf(quint8* c, const QRgb* s, int n)
{
    int k = 0;
#if defined(STRANDEL_AVX2)
    if (hasAvx2) k = coloursOfAvx2(c, s, n);
#endif
    for (; k < n; ++k) {
        c[3 * k] = quint8(s[k]);
        c[3 * k + 1] = quint8(s[k] >> 8);
        c[3 * k + 2] = quint8(s[k] >> 16);
    }
}

// The first pixel from `x` on, before `end` − 1, that the next one repeats; `end` if none.
int repeatFrom(const QRgb* line, int x, int end)
{
#if defined(STRANDEL_AVX2)
    if (hasAvx2) x = repeatFromAvx2(line, x, end);
#endif
#if defined(__SSE2__)
    for (; x + 5 <= end; x += 4) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x + 1));
        const auto same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi32(here, next)));
        if (same) return x + std::countr_zero(same) / 4;
    }
#endif
    for (; x + 1 < end; ++x)
        if (line[x] == line[x + 1]) return x;
    return end;
}

// The first pixel from `x` on, before `end`, that is not `c`; `end` if none.
int sameUntil(const QRgb* line, int x, int end, QRgb c)
{
#if defined(STRANDEL_AVX2)
    if (hasAvx2) x = sameUntilAvx2(line, x, end, c);
#endif
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(int(c));
    for (; x + 4 <= end; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const auto other = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi32(v, colour))) & 0xffffu;
        if (other) return x + std::countr_zero(other) / 4;
    }
#endif
    while (x < end && line[x] == c)
        ++x;
    return x;
}

} // namespace

void sourceOver(QRgb* d, const QRgb* s, int n)
{
    blendOver(d, s, n);
}

bool PackedImage::useAvx2(bool on)
{
#if defined(STRANDEL_AVX2)
    hasAvx2 = on && __builtin_cpu_supports("avx2");
    return hasAvx2;
#else
    Q_UNUSED(on);
    return false;
#endif
}

PackedImage::Kind PackedImage::kindOf(QRgb c)
{
    // A pixel that is not wholly zero stays in a blended run even at alpha 0: drawn over, it
    // still adds its colour, and so must it here.
    if (c == 0) return clear;
    if (c >= 0xff000000u) return opaque;
    return (c & 0x00ffffffu) == 0 ? shadow : blend;
}

#if defined(STRANDEL_AVX2)
// Eight pixels at a time: the first pixel from `x` on whose group of eight is not all of `kind`.
__attribute__((target("avx2"))) int sameKindAvx2(const QRgb* line, int x, int limit, int kind)
{
    const __m256i zero = _mm256_setzero_si256(), alphaMask = _mm256_set1_epi32(int(0xff000000u));
    const __m256i colourMask = _mm256_set1_epi32(0x00ffffff);
    for (; x + 8 <= limit; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + x));
        bool same = false;
        if (kind == 0) {
            same = _mm256_testz_si256(v, v);
        } else if (kind == 2) {
            same = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, alphaMask), alphaMask)) == -1;
        } else if (kind == 1) {
            const int isZero = _mm256_movemask_epi8(_mm256_cmpeq_epi32(v, zero));
            const int isOpaque =
                _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, alphaMask), alphaMask));
            same = _mm256_testz_si256(v, colourMask) && isZero == 0 && isOpaque == 0;
        }
        if (!same) break;
    }
    return x;
}
#endif

int PackedImage::sameKindUntil(const QRgb* line, int x, int limit, Kind kind)
{
    static_assert(clear == 0 && shadow == 1 && opaque == 2);
#if defined(STRANDEL_AVX2)
    if (hasAvx2) x = sameKindAvx2(line, x, limit, kind);
#endif
#if defined(__SSE2__)
    // Four pixels at a time while all four are of the run's kind: a turned card's rows are a few
    // long runs (transparent, shadow, card, shadow, transparent), and telling each pixel's kind
    // alone took most of the time of packing.
    const __m128i zero = _mm_setzero_si128(), alphaMask = _mm_set1_epi32(int(0xff000000u));
    const __m128i colourMask = _mm_set1_epi32(0x00ffffff);
    for (; x + 4 <= limit; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const int isZero = _mm_movemask_epi8(_mm_cmpeq_epi32(v, zero));
        const int isOpaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alphaMask), alphaMask));
        const int isBlack = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, colourMask), zero));
        const bool same = kind == clear    ? isZero == 0xffff
                          : kind == opaque ? isOpaque == 0xffff
                          : kind == shadow ? (isBlack == 0xffff && isZero == 0 && isOpaque == 0)
                                           : false;
        if (!same) break;
    }
#else
    Q_UNUSED(line);
    Q_UNUSED(limit);
    Q_UNUSED(kind);
#endif
    return x;
}

void PackedImage::addRuns(Kind kind, int n)
{
    for (; n > 0; n -= longestRun)
        runs_.push_back(quint16(kind << kindShift | std::min(n, longestRun)));
}

void PackedImage::addOpaqueRuns(const QRgb* line, int x, int end)
{
    int from = x; // where the opaque run under way began
    while (x + shortestFill <= end) {
        const int repeat = repeatFrom(line, x, end);
        if (repeat + shortestFill > end) break;
        const int until = sameUntil(line, repeat + 2, end, line[repeat]);
        if (until - repeat >= shortestFill) {
            addRuns(opaque, repeat - from);
            addRuns(fill, until - repeat);
            from = until;
        }
        x = until;
    }
    addRuns(opaque, end - from);
}

PackedImage::PackedImage(const QImage& source)
{
    if (source.isNull()) return;
    const QImage img = source.format() == QImage::Format_ARGB32_Premultiplied
                           ? source
                           : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return;
    width_ = img.width();
    height_ = img.height();

    // The runs first, then what they keep, allocated once at its size; a turned card has a
    // handful of runs a row.
    rows_.resize(size_t(height_));
    runs_.reserve(size_t(height_) * 8);
    size_t alphas = 0, colours = 0, pixels = 0;
    for (int y = 0; y < height_; ++y) {
        rows_[size_t(y)] = Row{quint32(runs_.size()), quint32(alphas), quint32(colours), quint32(pixels)};
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        const size_t first = runs_.size();
        for (int x = 0; x < width_;) {
            const Kind kind = kindOf(line[x]);
            int end = sameKindUntil(line, x + 1, width_, kind);
            while (end < width_ && kindOf(line[end]) == kind)
                ++end;
            if (kind == opaque)
                addOpaqueRuns(line, x, end);
            else
                addRuns(kind, end - x);
            x = end;
        }
        for (size_t r = first; r < runs_.size(); ++r) {
            const int n = runs_[r] & longestRun;
            switch (Kind(runs_[r] >> kindShift)) {
            case shadow:
                alphas += size_t(n);
                break;
            case opaque:
                colours += 3 * size_t(n);
                break;
            case blend:
                pixels += size_t(n);
                break;
            case fill:
                ++pixels;
                break;
            case clear:
                break;
            }
        }
    }
    runs_.shrink_to_fit();
    alphas_.resize(alphas);
    colours_.resize(colours > 0 ? colours + colourSlack : 0);
    pixels_.resize(pixels);
    quint8* alpha = alphas_.data();
    quint8* colour = colours_.data();
    QRgb* pixel = pixels_.data();
    for (int y = 0; y < height_; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        const quint16* run = runs_.data() + rows_[size_t(y)].run;
        for (int x = 0; x < width_; ++run) {
            const Kind kind = Kind(*run >> kindShift);
            const int n = *run & longestRun;
            switch (kind) {
            case shadow: {
                int k = 0;
#if defined(__SSE2__)
                // Sixteen alphas at a time: each pixel's top byte, packed down to bytes.
                for (; k + 16 <= n; k += 16) {
                    auto top = [&](int at) {
                        return _mm_srli_epi32(
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x + k + at)), 24);
                    };
                    const __m128i words = _mm_packs_epi32(top(0), top(4)),
                                  more = _mm_packs_epi32(top(8), top(12));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + k), _mm_packus_epi16(words, more));
                }
#endif
                for (; k < n; ++k)
                    alpha[k] = quint8(line[x + k] >> 24);
                alpha += n;
                break;
            }
            case opaque:
                coloursOf(colour, line + x, n);
                colour += 3 * n;
                break;
            case blend:
                std::memcpy(pixel, line + x, size_t(n) * sizeof(QRgb));
                pixel += n;
                break;
            case fill:
                *pixel++ = line[x];
                break;
            case clear:
                break;
            }
            x += n;
        }
    }
}

qint64 PackedImage::sizeInBytes() const
{
    return qint64(rows_.size() * sizeof(Row) + runs_.size() * sizeof(quint16) + alphas_.size() +
                  colours_.size() + pixels_.size() * sizeof(QRgb));
}

void PackedImage::drawOnto(uchar* bits, qsizetype bytesPerLine, QPoint at, const QRect& clip) const
{
    const QRect box = QRect(at, size()) & clip;
    if (box.isEmpty()) return;
    // The image's columns the clip lets through.
    const int left = box.left() - at.x(), right = box.right() + 1 - at.x();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const Row& row = rows_[size_t(y - at.y())];
        // The pixel under the image's column k is line[k - left].
        QRgb* line = reinterpret_cast<QRgb*>(bits + qsizetype(y) * bytesPerLine) + box.left();
        const quint16* run = runs_.data() + row.run;
        const quint8* alpha = alphas_.data() + row.alpha;
        const quint8* colour = colours_.data() + row.colour;
        const QRgb* pixel = pixels_.data() + row.pixel;
        for (int x = 0; x < right;) {
            const Kind kind = Kind(*run >> kindShift);
            const int n = *run++ & longestRun;
            const int from = std::max(x, left), to = std::min(x + n, right);
            if (from < to) {
                const int skip = from - x;
                switch (kind) {
                case clear:
                    break;
                case shadow:
                    shadowOver(line + (from - left), alpha + skip, to - from);
                    break;
                case opaque:
                    opaqueFrom(line + (from - left), colour + 3 * skip, to - from);
                    break;
                case blend:
                    blendOver(line + (from - left), pixel + skip, to - from);
                    break;
                case fill:
                    fillWith(line + (from - left), to - from, *pixel);
                    break;
                }
            }
            switch (kind) {
            case shadow:
                alpha += n;
                break;
            case opaque:
                colour += 3 * n;
                break;
            case blend:
                pixel += n;
                break;
            case fill:
                ++pixel;
                break;
            case clear:
                break;
            }
            x += n;
        }
    }
}

void PackedImage::drawOnto(QImage& dst, QPoint at, const QRect& clip) const
{
    if (dst.format() != QImage::Format_ARGB32_Premultiplied) return;
    drawOnto(dst.bits(), dst.bytesPerLine(), at, clip & dst.rect());
}

QImage PackedImage::unpacked() const
{
    if (isNull()) return {};
    QImage img(width_, height_, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return img;
    img.fill(Qt::transparent);
    drawOnto(img, QPoint(0, 0), img.rect());
    return img;
}
