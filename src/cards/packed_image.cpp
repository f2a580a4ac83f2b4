#include "cards/packed_image.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// A shadow's pixels of alpha `a` over `d`: black at that alpha, source over.
void shadowOver(QRgb* d, const quint8* a, int n)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(0x80);
    for (; k + 4 <= n; k += 4) {
        int four;
        std::memcpy(&four, a + k, sizeof four);
        const __m128i alpha = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);   // 16 bits each
        const __m128i pairs = _mm_unpacklo_epi16(alpha, alpha);                   // a0 a0 a1 a1 …
        const __m128i lo = _mm_sub_epi16(full, _mm_unpacklo_epi32(pairs, pairs)); // 255 − a0 ×4, a1 ×4
        const __m128i hi = _mm_sub_epi16(full, _mm_unpackhi_epi32(pairs, pairs));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
        const __m128i out = _mm_packus_epi16(byteMul(_mm_unpacklo_epi8(dst, zero), lo, half),
                                             byteMul(_mm_unpackhi_epi8(dst, zero), hi, half));
        const __m128i top = _mm_slli_epi32(_mm_unpacklo_epi16(alpha, zero), 24);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_add_epi32(out, top));
    }
#endif
    for (; k < n; ++k)
        d[k] = QRgb(quint32(a[k]) << 24) + byteMul(d[k], 255 - quint32(a[k]));
}

// Premultiplied pixels `s` over `d`, source over.
void blendOver(QRgb* d, const QRgb* s, int n)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(0x80);
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
    for (; k + 4 <= n; k += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        const __m128i alpha = _mm_and_si128(src, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), src);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xffff) continue;
        const __m128i slo = _mm_unpacklo_epi8(src, zero), shi = _mm_unpackhi_epi8(src, zero);
        // Each pixel's alpha (the fourth of its 16-bit lanes) in all four of them.
        const __m128i lo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff));
        const __m128i hi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
        const __m128i under = _mm_packus_epi16(byteMul(_mm_unpacklo_epi8(dst, zero), lo, half),
                                               byteMul(_mm_unpackhi_epi8(dst, zero), hi, half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_add_epi32(src, under));
    }
#endif
    for (; k < n; ++k)
        d[k] = over(s[k], d[k]);
}

} // namespace

PackedImage::PackedImage(const QImage& source)
{
    if (source.isNull()) return;
    const QImage img = source.format() == QImage::Format_ARGB32_Premultiplied
                           ? source
                           : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return;
    width_ = img.width();
    height_ = img.height();

    // The kind of run a pixel belongs in. A pixel that is not wholly zero stays in a blended
    // run even at alpha 0: drawn over, it still adds its colour, and so must it here.
    auto kindOf = [](QRgb c) {
        if (c == 0) return clear;
        if (c >= 0xff000000u) return opaque;
        return (c & 0x00ffffffu) == 0 ? shadow : blend;
    };
    // The runs first, and how many alphas and pixels they hold, so that those are allocated
    // once at their size; a turned card has a handful of runs a row.
    rows_.resize(size_t(height_));
    runs_.reserve(size_t(height_) * 8);
    size_t alphas = 0, pixels = 0;
    for (int y = 0; y < height_; ++y) {
        rows_[size_t(y)] = Row{quint32(runs_.size()), quint32(alphas), quint32(pixels)};
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < width_;) {
            const Kind kind = kindOf(line[x]);
            const int limit = std::min(width_, x + longestRun);
            int end = x + 1;
            while (end < limit && kindOf(line[end]) == kind)
                ++end;
            runs_.push_back(quint16(kind << kindShift | (end - x)));
            if (kind == shadow) alphas += size_t(end - x);
            if (kind == opaque || kind == blend) pixels += size_t(end - x);
            x = end;
        }
    }
    runs_.shrink_to_fit();
    alphas_.resize(alphas);
    pixels_.resize(pixels);
    quint8* alpha = alphas_.data();
    QRgb* pixel = pixels_.data();
    for (int y = 0; y < height_; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        const quint16* run = runs_.data() + rows_[size_t(y)].run;
        for (int x = 0; x < width_; ++run) {
            const Kind kind = Kind(*run >> kindShift);
            const int n = *run & longestRun;
            if (kind == shadow) {
                for (int k = 0; k < n; ++k)
                    alpha[k] = quint8(line[x + k] >> 24);
                alpha += n;
            } else if (kind != clear) {
                std::memcpy(pixel, line + x, size_t(n) * sizeof(QRgb));
                pixel += n;
            }
            x += n;
        }
    }
}

qint64 PackedImage::sizeInBytes() const
{
    return qint64(rows_.size() * sizeof(Row) + runs_.size() * sizeof(quint16) + alphas_.size() +
                  pixels_.size() * sizeof(QRgb));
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
                    std::memcpy(line + (from - left), pixel + skip, size_t(to - from) * sizeof(QRgb));
                    break;
                case blend:
                    blendOver(line + (from - left), pixel + skip, to - from);
                    break;
                }
            }
            if (kind == shadow) alpha += n;
            if (kind == opaque || kind == blend) pixel += n;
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
