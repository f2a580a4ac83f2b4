/*
 * Owns the hung photos and answers questions about them by combining each photo's rope index and
 * swing angle with the rope's current points. The order of the list is also the drawing order, so
 * hit testing walks it backwards. Placing and hit testing read `rope.pts`, so the rope must be
 * laid out first.
 */
#include "string/photo_list.h"

#include "store/library.h"
#include "string/geometry.h"
#include "string/rope.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The photo lives on the heap, so the returned reference stays valid when the vector grows, until
// the photo is taken down or the list cleared.
Photo& PhotoList::hang(std::unique_ptr<Photo> photo)
{
    items_.push_back(std::move(photo));
    return *items_.back();
}

std::unique_ptr<Photo> PhotoList::takeDown(const PhotoId& id)
{
    auto it = std::find_if(items_.begin(), items_.end(), [&id](const auto& ph) { return ph->id() == id; });
    if (it == items_.end()) return nullptr;
    std::unique_ptr<Photo> gone = std::move(*it);
    items_.erase(it);
    return gone;
}

Photo* PhotoList::find(const PhotoId& id) const
{
    for (const auto& ph : items_)
        if (ph->id() == id) return ph.get();
    return nullptr;
}

Photo* PhotoList::firstSample() const
{
    for (const auto& ph : items_)
        if (ph->r.isSample()) return ph.get();
    return nullptr;
}

int PhotoList::roomLeft() const
{
    const auto own = std::count_if(items_.begin(), items_.end(),
                                   [](const auto& ph) { return !ph->r.isSample() && !ph->r.onThisDay; });
    // Goes below zero when more own photos hang than the limit allows.
    return maxPhotos - int(own);
}

int PhotoList::samplesHung() const
{
    return int(std::count_if(items_.begin(), items_.end(), [](const auto& ph) { return ph->r.isSample(); }));
}

std::vector<PhotoRecord> PhotoList::records() const
{
    std::vector<PhotoRecord> out;
    out.reserve(items_.size());
    for (const auto& ph : items_)
        out.push_back(ph->r);
    return out;
}

// Gathers two pools in one sweep and prefers the stricter. A nail at 10 rules out 9 to 11 for
// both; a photo at 20 rules out 17 to 23 for `free` only. On a crowded string the photo may
// therefore hang close to others, but still clear of the nails.
int PhotoList::freeIndex(const Rope& rope, QPointF p) const
{
    std::vector<int> candidates, free;
    for (int i = Rope::firstPlace; i <= Rope::lastPlace; ++i) {
        bool clear = true;
        for (const auto& [k, pos] : rope.pins)
            clear = clear && std::abs(k - i) >= 2;
        if (!clear) continue;
        candidates.push_back(i);
        bool roomy = true;
        for (const auto& ph : items_)
            roomy = roomy && std::abs(ph->r.at - i) >= 4;
        if (roomy) free.push_back(i);
    }
    const std::vector<int>& pool = free.empty() ? candidates : free;
    if (pool.empty()) return Rope::middle;
    int best = pool.front();
    double bestD = len(rope.pts[size_t(best)] - p);
    for (int i : pool) {
        const double d = len(rope.pts[size_t(i)] - p);
        // Strictly nearer, so of two equally distant places the lower index wins.
        if (d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

// Looks at nails alone, so the result may be a point where another photo already hangs. The rope's
// two ends are left out.
int PhotoList::index(const Rope& rope, QPointF p)
{
    int best = -1;
    double bestD = 0;
    for (int i = 1; i <= Rope::n - 2; ++i) {
        if (rope.isNail(i)) continue;
        const double d = len(rope.pts[size_t(i)] - p);
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best < 0 ? Rope::middle : best;
}

QRectF PhotoList::cardRect(const Photo& photo)
{
    const QSizeF s = photo.layout().size;
    return QRectF(-s.width() / 2, 6, s.width(), s.height());
}

QPointF PhotoList::cardCenter(const Rope& rope, const Photo& photo)
{
    const double h = photo.layout().size.height();
    // The card starts 6 points below the clip: one 100 points high has its centre 56 from the rope
    // point, straight below it at angle 0.
    const double reach = h / 2 + 6;
    return rope.pts[size_t(photo.r.at)] + QPointF(std::sin(photo.angle), std::cos(photo.angle)) * reach;
}

bool PhotoList::hits(const Rope& rope, const Photo& photo, QPointF p)
{
    const QPointF d = p - rope.pts[size_t(photo.r.at)];
    const double c = std::cos(photo.angle), s = std::sin(photo.angle);
    // Turns the pointer back by the swing, so that the card stands upright in its own frame. At an
    // angle of 90° the centre of that card lies at d = (56, 0), which becomes (0, 56).
    const QPointF local(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
    const QRectF card = cardRect(photo);
    // QRectF::contains leaves out the right and bottom edges; the card's grown edges count.
    const QRectF grown = card.adjusted(-2, -4, 2, 4);
    return local.x() >= grown.left() && local.x() <= grown.right() && local.y() >= grown.top() &&
           local.y() <= grown.bottom();
}

Photo* PhotoList::at(const Rope& rope, QPointF p) const
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        Photo& ph = **it;
        if (!ph.lifted && hits(rope, ph, p)) return &ph;
    }
    return nullptr;
}
