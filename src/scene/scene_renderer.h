#pragma once

#include "cards/card_cache.h"
#include "cards/turned_cards.h"
#include "store/photo_record.h"

#include <QRegion>

class QPainter;
class StringState;

/// Paints the string's scene from a const view of its state: the string, nails, fairy lights,
/// festival ornaments, the cards and the messages, back to front. It keeps the rendered cards
/// between frames (`cards`), which is all it holds.
class SceneRenderer
{
public:
    /// Paints the whole scene with `p`. `now` is the wall-clock time the prints develop against.
    void paint(QPainter& p, const StringState& s, ReferenceSeconds now);
    /// Renders the cards a frame painted at `now` on a screen of `pixelRatio` will draw, so that
    /// the frame finds them made (the first frame, while the window is being shown).
    void prepareCards(const StringState& s, ReferenceSeconds now, double pixelRatio,
                      const CardCache::InParallel& inParallel);
    /// Where the scene draws something: short pieces of the string (wide enough for the touch
    /// band at desktop level), each nail, each card's own turned outline and its clip, the
    /// message pill or the hint lines. It becomes the window's input shape whenever it changes,
    /// so it follows what is drawn to within a few points.
    static QRegion drawnRegion(const StringState& s);
    /// Where a frame of the scene may paint anything at all, generously: the string with its
    /// touch band, lights and ornaments, each card with its shadow and clip (and a birthday's
    /// glow), each particle's reach, the message or the hints. A frame clears, paints and copies
    /// this frame's and the last frame's regions only.
    static QRegion paintedRegion(const StringState& s);

    CardCache& cards() { return cards_; }
    TurnedCards& turnedCards() { return turned_; }
    /// Whether the last frame drew a card at the nearest step of its angle rather than at its
    /// exact angle (it was swinging): the frame after it stops should be drawn once more.
    bool drewStepped() const { return drewStepped_; }

private:
    void drawPhotos(QPainter& p, const StringState& s, ReferenceSeconds now);
    /// Draws a card turned with its swing and its clip from `turned_`; false when it has to be
    /// drawn afresh (the caches are off, the painter is turned or sheared).
    bool drawTurned(QPainter& p, const Photo& ph, QPointF at, const QImage& card, const QRectF& target);

    /// Where a card hung and how it was turned at the last frame, to tell a card at rest.
    struct LastPlace
    {
        double angle = 0;
        QPointF at;
    };

    CardCache cards_;
    TurnedCards turned_;
    QHash<PhotoId, LastPlace> lastPlace_;
    bool drewStepped_ = false;
};
