#pragma once

#include "cards/card_cache.h"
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
    /// Where the scene draws something: short pieces of the string (wide enough for the touch
    /// band at desktop level), each nail, each card's own turned outline and its clip, the
    /// message pill or the hint lines. It becomes the window's input shape whenever it changes,
    /// so it follows what is drawn to within a few points.
    static QRegion drawnRegion(const StringState& s);

    CardCache& cards() { return cards_; }

private:
    void drawPhotos(QPainter& p, const StringState& s, ReferenceSeconds now);

    CardCache cards_;
};
