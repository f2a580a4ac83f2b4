#include "cards/card_render.h"

#include "cards/fonts.h"
#include "cards/logging.h"
#include "store/config.h"
#include "store/day_key.h"
#include "store/palettes.h"
#include "string/card_layout.h"
#include "string/photo.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const QColor frontPaper = QColor::fromRgbF(0.985f, 0.98f, 0.965f);
const QColor backPaper = QColor::fromRgbF(0.96f, 0.945f, 0.905f);
// What an undeveloped print shows before any picture appears, and the milky veil over it.
const QColor developBase = QColor::fromRgbF(0.93f, 0.935f, 0.915f);
const QColor developVeil = QColor::fromRgbF(0.94f, 0.945f, 0.925f);

QColor black(double alpha)
{
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

double smooth(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Card images are 72 dots per inch, so a font of n points is n units tall in the card's own
// coordinates whichever way it was sized; the painter's scale then makes that n × density pixels.
constexpr int dotsPerMeter72 = 2835; // 72 / 0.0254

void strokeInset(QPainter& p, const QSizeF& size, double inset, double alpha, double lineWidth)
{
    p.setPen(QPen(black(alpha), lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset));
}

// Text wrapped by words into `box`, lines from the top; when it runs out of room, the last line
// that fits ends in an ellipsis. The first line is always shown, so even a tiny card says
// something.
void drawWrapped(QPainter& p, const QString& text, const QFont& font, const QRectF& box, QPaintDevice* device)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);

    QTextLayout layout(t, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    struct Placed
    {
        QTextLine line;
        double y;
    };
    std::vector<Placed> lines;
    bool truncated = false;
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        if (!lines.empty() && y + line.height() > box.height()) {
            truncated = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        lines.push_back({line, y});
        y += line.height();
    }
    layout.endLayout();
    if (lines.empty()) return;

    const size_t drawn = truncated ? lines.size() - 1 : lines.size();
    for (size_t i = 0; i < drawn; ++i)
        lines[i].line.draw(&p, box.topLeft());
    if (!truncated) return;

    // The last visible line: the rest of its paragraph, cut to the width with an ellipsis that
    // also says more follows when the paragraph itself happens to fit.
    const Placed& last = lines.back();
    QString rest = t.mid(last.line.textStart());
    const qsizetype lineEnd = rest.indexOf(QChar::LineSeparator);
    if (lineEnd >= 0) rest = rest.left(lineEnd);
    rest = rest.trimmed() + QChar(0x2026);
    const QFontMetricsF fm(font, device);
    const QString elided = fm.elidedText(rest, Qt::ElideRight, box.width());
    p.setFont(font);
    p.drawText(QPointF(box.left(), box.top() + last.y + last.line.ascent()), elided);
}

void drawBack(QPainter& p, const Photo& photo, const QSizeF& size, QPaintDevice* device)
{
    const double w = size.width();
    const double h = size.height();
    strokeInset(p, size, 0.3, 0.07, 0.6);

    const double m = 0.1 * w;
    const QRectF box(m, m, w - 2 * m, h - 2 * m - 0.12 * w);
    if (!photo.r.note.isEmpty()) {
        p.setPen(ink());
        drawWrapped(p, photo.r.note, handwriting(0.095 * w), box, device);
    } else {
        QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        system.setPointSizeF(0.06 * w);
        p.setPen(black(0.3));
        drawWrapped(p, QStringLiteral("Right-click to write a note"), system, box, device);
    }

    if (photo.r.date) {
        const QString text = dayKey(fromReferenceSeconds(*photo.r.date), u"d MMMM yyyy");
        const QFont font = handwriting(0.075 * w);
        const QFontMetricsF fm(font, device);
        p.setFont(font);
        p.setPen(ink());
        p.drawText(QPointF(w - m - fm.horizontalAdvance(text), h - m - fm.descent()), text);
    }
}

void drawHoli(QPainter& p, const Photo& photo, const QSizeF& size)
{
    // The blots' places and colours come from the id, so a photo keeps its own blots from one
    // frame, and one day, to the next.
    const QByteArray id = photo.r.id.toRfc4122();
    std::array<int, 6> u{};
    for (size_t i = 0; i < u.size(); ++i)
        u[i] = int(static_cast<unsigned char>(id.at(qsizetype(i))));
    const double w = size.width();
    const double h = size.height();
    const double radius = 0.16 * w;
    p.setPen(Qt::NoPen);
    for (size_t i = 0; i < 3; ++i) {
        const Rgb& colour = holiColors[size_t(u[i]) % holiColors.size()];
        const QPointF centre(w * u[i] / 255.0, h * u[i + 3] / 255.0);
        QRadialGradient g(centre, radius);
        g.setColorAt(0, colour.withAlpha(0.45));
        g.setColorAt(1, colour.withAlpha(0));
        g.setSpread(QGradient::PadSpread); // beyond the rim it stays fully transparent
        p.fillRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), g);
    }
}

void drawFront(QPainter& p, const Photo& photo, const CardLayout& l, const QImage& picture,
               const QImage* gray, double develop, bool holi, QPaintDevice* device)
{
    const bool bare = cfg().frame == QLatin1String("bare");
    if (!bare) strokeInset(p, l.size, 0.25, 0.06, 0.5);

    if (develop >= 1) {
        putFill(p, picture, l.image, 1);
    } else {
        // Like an instant print: white, then the shapes in grey, then colour, as the milky veil
        // clears.
        p.fillRect(l.image, developBase);
        const double grayAlpha = smooth(2 * (develop - 0.05));
        if (gray && grayAlpha > 0) putFill(p, *gray, l.image, grayAlpha);
        const double colourAlpha = smooth((develop - 0.3) / 0.7);
        if (colourAlpha > 0) putFill(p, picture, l.image, colourAlpha);
        const double veil = 0.85 * (1 - smooth(develop / 0.8));
        if (veil > 0) {
            p.save();
            p.setOpacity(veil);
            p.fillRect(l.image, developVeil);
            p.restore();
        }
    }

    if (!bare) {
        p.setPen(QPen(black(0.09), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(l.image);
    }

    if (holi) drawHoli(p, photo, l.size);

    if (l.strip && !photo.r.caption.isEmpty()) {
        const QString& caption = photo.r.caption;
        const QFont font = handwriting(captionSize(caption, *l.strip, device));
        const QFontMetricsF fm(font, device);
        const QPointF c = l.strip->center();
        p.setFont(font);
        p.setPen(ink());
        p.drawText(QPointF(c.x() - fm.horizontalAdvance(caption) / 2,
                           c.y() - (fm.ascent() + fm.descent()) / 2 + fm.ascent()),
                   caption);
    }
}

// Box widths (odd) of three successive box blurs that together approximate a Gaussian of
// standard deviation `sigma`: the ideal common width, split between the odd widths just below
// and just above it so the variances add up.
std::array<int, 3> boxesForGauss(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    wl = std::max(wl, 1);
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[size_t(i)] = i < m ? wl : wu;
    return sizes;
}

// The shadow's coverage while it is blurred: alpha × 256 in 16 bits, so rounding in the six
// passes stays well below one step of the final 8-bit alpha. Window sums are integers, whose
// additions don't hold up the next pixel the way floating-point ones do.
using Coverage = std::uint16_t;
constexpr int coverageScale = 256;

// Divides a window sum by the window's size n = 2r + 1 as a multiplication by 2^32 / n, rounded
// up: a sum of at most n × 65280 then comes out exact when it is a multiple of n and never above
// 65280, so no clamp is needed.
struct Average
{
    explicit Average(int r) : mul((std::uint64_t(1) << 32) / std::uint64_t(2 * r + 1) + 1) {}
    Coverage operator()(std::uint32_t sum) const { return Coverage((sum * mul) >> 32); }
    std::uint64_t mul;
};

// Box blurs of the given radii along every row of `buf` (w × h values, zero beyond the edges).
// Each row is blurred by all the boxes while it is in the cache; the running sum reads from a
// zero-padded copy, so the inner loop has no edge tests and its cost doesn't depend on the radius.
void blurRows(std::vector<Coverage>& buf, int w, int h, const std::array<int, 3>& radii)
{
    const int maxR = *std::max_element(radii.begin(), radii.end());
    std::vector<Coverage> padded(size_t(w + 2 * maxR + 1), 0);
    for (int y = 0; y < h; ++y) {
        Coverage* row = buf.data() + size_t(y) * size_t(w);
        for (int r : radii) {
            if (r <= 0) continue;
            const Average average(r);
            // padded[r + x] = row[x], with r zeros before and r + 1 after.
            std::fill(padded.begin(), padded.begin() + r, Coverage(0));
            std::copy(row, row + w, padded.begin() + r);
            std::fill(padded.begin() + r + w, padded.begin() + 2 * r + w + 1, Coverage(0));
            const Coverage* p = padded.data();
            std::uint32_t sum = 0;
            for (int i = 0; i < 2 * r + 1; ++i)
                sum += p[i];
            for (int x = 0; x < w; ++x) {
                row[x] = average(sum);
                sum += std::uint32_t(int(p[x + 2 * r + 1]) - int(p[x])); // wraps back, never below 0
            }
        }
    }
}

// A box blur of radius r down every column, from `in` to `out` (w × h values, zero beyond the
// edges). It goes a row at a time with a running sum per column, so memory is read in order.
void blurColumns(const std::vector<Coverage>& in, std::vector<Coverage>& out, int w, int h, int r)
{
    const Average average(r);
    std::vector<std::uint32_t> sums(size_t(w), 0);
    const std::vector<Coverage> zeros(size_t(w), 0);
    for (int y = 0; y <= std::min(r, h - 1); ++y) {
        const Coverage* src = in.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            sums[size_t(x)] += src[x];
    }
    for (int y = 0; y < h; ++y) {
        const Coverage* add = y + r + 1 < h ? in.data() + size_t(y + r + 1) * size_t(w) : zeros.data();
        const Coverage* sub = y - r >= 0 ? in.data() + size_t(y - r) * size_t(w) : zeros.data();
        Coverage* dst = out.data() + size_t(y) * size_t(w);
        std::uint32_t* sum = sums.data();
        for (int x = 0; x < w; ++x) {
            dst[x] = average(sum[x]);
            sum[x] = sum[x] + add[x] - sub[x];
        }
    }
}

} // namespace

double captionSize(const QString& caption, const QRectF& strip, const QPaintDevice* device)
{
    const double fits = 0.94 * strip.width();
    double size = 0.5 * strip.height();
    for (;;) {
        const QFontMetricsF fm(handwriting(size), device);
        if (fm.horizontalAdvance(caption) <= fits) return size;
        const double smaller = size - 0.5;
        // Below this a caption stops being readable; a longer one is left wider than its strip.
        if (!(smaller > 7)) return size;
        size = smaller;
    }
}

void put(QPainter& painter, const QImage& image, const QRectF& rect)
{
    // The painter's y axis already points down, as the image's rows do: no flip needed.
    painter.drawImage(rect, image);
}

void putFill(QPainter& painter, const QImage& image, const QRectF& rect, double alpha)
{
    if (image.isNull() || image.height() == 0 || rect.height() <= 0) return;
    const double a = double(image.width()) / double(image.height());
    const double r = rect.width() / rect.height();
    QRectF drawn;
    if (a > r) {
        const double h = rect.height();
        const double w = a * h;
        drawn = QRectF(rect.left() + (rect.width() - w) / 2, rect.top(), w, h);
    } else {
        const double w = rect.width();
        const double h = w / a;
        drawn = QRectF(rect.left(), rect.top() + (rect.height() - h) / 2, w, h);
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setOpacity(alpha);
    put(painter, image, drawn);
    painter.restore();
}

std::optional<QImage> renderCard(const Photo& photo, double width, const QImage& picture, bool back,
                                 double develop, bool holi, double scale, const QImage* gray)
{
    const CardLayout l = cardLayout(cfg().frame, width, photo.aspect(), !photo.r.caption.isEmpty());
    const double pw = std::floor(scale * l.size.width());
    const double ph = std::floor(scale * l.size.height());
    if (!(pw >= 1 && ph >= 1 && pw < 32768 && ph < 32768)) {
        qCWarning(lcCards) << "no card of" << pw << "x" << ph << "pixels can be made";
        return std::nullopt;
    }
    QImage img(int(pw), int(ph), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) {
        qCWarning(lcCards) << "out of memory for a card of" << pw << "x" << ph << "pixels";
        return std::nullopt;
    }
    // The bitmap is the card's size rounded down, so the paper covers every pixel of it: filling
    // the bitmap is filling the card, and much cheaper than painting it.
    if (back)
        img.fill(backPaper);
    else if (cfg().frame != QLatin1String("bare"))
        img.fill(frontPaper);
    else
        img.fill(Qt::transparent);
    img.setDotsPerMeterX(dotsPerMeter72);
    img.setDotsPerMeterY(dotsPerMeter72);

    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    p.scale(scale, scale);
    if (back)
        drawBack(p, photo, l.size, &img);
    else
        drawFront(p, photo, l, picture, gray, develop, holi, &img);
    p.end();
    return img;
}

std::optional<QImage> withShadow(const QImage& card, double scale)
{
    if (card.isNull()) return std::nullopt;
    const QImage src = card.format() == QImage::Format_ARGB32_Premultiplied
                           ? card
                           : card.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int pad = int(std::floor(cardPad * scale));
    const int w = src.width() + 2 * pad;
    const int h = src.height() + 2 * pad;
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    canvas.setDotsPerMeterX(src.dotsPerMeterX());
    canvas.setDotsPerMeterY(src.dotsPerMeterY());

    // The shadow is the card's own outline, lowered, blurred and faint. A blur radius is taken
    // as twice the Gaussian's standard deviation, as CSS defines shadow blur.
    const int offset = int(std::lround(5 * scale));
    const double sigma = 11 * scale / 2;
    std::vector<Coverage> a(size_t(w) * size_t(h), 0);
    std::vector<Coverage> tmp(a.size());
    const int cw = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const int ty = y + pad + offset;
        if (ty >= h) break;
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        Coverage* dst = a.data() + size_t(ty) * size_t(w) + size_t(pad);
        for (int x = 0; x < cw; ++x)
            dst[x] = Coverage(qAlpha(line[x]) * coverageScale);
    }
    // Boxes along rows and along columns commute, so all the row passes go first.
    std::array<int, 3> radii = boxesForGauss(sigma);
    for (int& r : radii)
        r = (r - 1) / 2;
    blurRows(a, w, h, radii);
    for (int r : radii) {
        if (r <= 0) continue;
        blurColumns(a, tmp, w, h, r);
        a.swap(tmp);
    }

    // Black at 0.36 of the blurred coverage, with the card laid over it at (pad, pad). The
    // shadow is premultiplied black, so the card drawn over it keeps its own colour channels and
    // only the alpha combines: a + s × (255 − a) / 255. Done here rather than with a painter,
    // which for an image this size hands the blend to worker threads and costs more in waking
    // them than the blend itself.
    constexpr std::uint32_t shadowAlpha = 23593; // 0.36 × 2^16; coverage carries another 2^8
    const int ch = src.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        const Coverage* row = a.data() + size_t(y) * size_t(w);
        const bool cardRow = y >= pad && y < pad + ch;
        const QRgb* cardLine = cardRow ? reinterpret_cast<const QRgb*>(src.constScanLine(y - pad)) : nullptr;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t shadow =
                std::min<std::uint32_t>((row[x] * shadowAlpha + (1u << 23)) >> 24, 255);
            if (!cardRow || x < pad || x >= pad + cw) {
                line[x] = QRgb(shadow << 24);
                continue;
            }
            const QRgb c = cardLine[x - pad];
            const std::uint32_t ca = std::uint32_t(qAlpha(c));
            const std::uint32_t alpha = ca + (shadow * (255 - ca) + 127) / 255;
            line[x] = (c & 0x00ffffffu) | QRgb(alpha << 24);
        }
    }
    return canvas;
}
