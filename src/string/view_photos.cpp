/*
 * Answers placement and hit questions from the rope's current points, its nails and the photo
 * list. The searches return an index, a point or a card and move nothing; addNail, for one, stores
 * freeIndex's answer itself, after setting the new pin so that the search avoids it. Card geometry
 * starts in cardRect, in the card's own upright frame with the rope point as origin, and hits
 * turns a point into that frame.
 */
#include "platform/desktop.h"
#include "store/config.h"
#include "store/library.h"
#include "string/geometry.h"
#include "string/string_view.h"

#include <cmath>
#include <cstdlib>

int StringView::freeIndex(QPointF p) const
{
    // Candidates only keep clear of nails; free ones also keep 4 from every photo, including one
    // being moved. With a nail and a photo both at 20, 19 to 21 are barred and 17 to 23 are
    // crowded, so 16 and 24 are the closest free points.
    std::vector<int> candidates, free;
    for (int i = 2; i <= 57; ++i) {
        bool clear = true;
        for (const auto& [k, pos] : rope.pins)
            clear = clear && std::abs(k - i) >= 2;
        if (!clear)
            continue;
        candidates.push_back(i);
        bool roomy = true;
        for (const auto& ph : photos)
            roomy = roomy && std::abs(ph->r.at - i) >= 4;
        if (roomy)
            free.push_back(i);
    }
    const std::vector<int>& pool = free.empty() ? candidates : free;
    if (pool.empty())
        return 30;
    int best = pool.front();
    double bestD = len(rope.pts[size_t(best)] - p);
    for (int i : pool) {
        const double d = len(rope.pts[size_t(i)] - p);
        if (d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

int StringView::index(QPointF p) const
{
    int best = -1;
    double bestD = 0;
    for (int i = 1; i <= n - 2; ++i) {
        if (rope.isNail(i))
            continue;
        const double d = len(rope.pts[size_t(i)] - p);
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best < 0 ? 30 : best;
}

QRectF StringView::cardRect(const Photo& photo) const
{
    const QSizeF s = photo.layout().size;
    return QRectF(-s.width() / 2, 6, s.width(), s.height());
}

QPointF StringView::cardCenter(const Photo& photo) const
{
    const double h = photo.layout().size.height();
    const double reach = h / 2 + 6;
    return rope.pts[size_t(photo.r.at)] + QPointF(std::sin(photo.angle), std::cos(photo.angle)) * reach;
}

bool StringView::hits(const Photo& photo, QPointF p) const
{
    const QPointF d = p - rope.pts[size_t(photo.r.at)];
    const double c = std::cos(photo.angle), s = std::sin(photo.angle);
    // Undoes the card's swing: the hanging direction (sin, cos) used in cardCenter becomes (0, 1).
    const QPointF local(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
    const QRectF card = cardRect(photo);
    // QRectF::contains leaves out the right and bottom edges; the card's grown edges count.
    const QRectF grown = card.adjusted(-2, -4, 2, 4);
    return local.x() >= grown.left() && local.x() <= grown.right() && local.y() >= grown.top() &&
           local.y() <= grown.bottom();
}

Photo* StringView::photo(QPointF p) const
{
    // Backwards, so where cards overlap the last in the list wins.
    for (auto it = photos.rbegin(); it != photos.rend(); ++it) {
        Photo& ph = **it;
        if (!ph.lifted && hits(ph, p))
            return &ph;
    }
    return nullptr;
}

void StringView::save()
{
    if (demo)
        return;
    std::vector<PhotoRecord> records;
    records.reserve(photos.size());
    for (const auto& ph : photos)
        records.push_back(ph->r);
    Library::save(records);
}

ReferenceSeconds StringView::wallNow() const
{
    return toReferenceSeconds(desktop_.now());
}

bool StringView::isBirthday(const Photo& photo) const
{
    return cfg().birthdays && photo.r.birthday && *photo.r.birthday == todayMD;
}

std::vector<QPointF> StringView::lightPoints() const
{
    std::vector<QPointF> out;
    if (!rope.laidOut)
        return out;
    // Distance from the current segment's start to the next light, carried over joints. With
    // segments of 30, lights fall 20 into the first and 2 into the third, 42 apart along the rope.
    // A zero-length segment never enters the loop, so nothing divides by zero.
    double next = 20;
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF a = rope.pts[size_t(i)], b = rope.pts[size_t(i + 1)];
        const double c = len(b - a);
        while (next < c) {
            out.push_back(a + (b - a) * (next / c));
            next += 42;
        }
        next -= c;
    }
    return out;
}

std::vector<int> StringView::decorationSpots(int first, int step) const
{
    std::vector<int> out;
    // A step of zero would never end the loop below.
    if (step <= 0)
        return out;
    for (int i = first; i < 57; i += step) {
        if (rope.isNail(i))
            continue;
        bool clear = true;
        for (const auto& ph : photos)
            clear = clear && (ph->lifted || std::abs(ph->r.at - i) > 3);
        if (clear)
            out.push_back(i);
    }
    return out;
}
