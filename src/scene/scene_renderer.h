#pragma once

#include "cards/card_cache.h"
#include "cards/turned_cards.h"
#include "scene/layers.h"
#include "scene/rope_stroke.h"
#include "scene/sprites.h"
#include "store/photo_record.h"
#include "string/rope.h"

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
    /// Clears `dirty` (points) of `frame`, a premultiplied image of the whole window at a whole
    /// pixel density, for the next `paint` of `s`: transparent, with the touch band where it lies,
    /// in one pass over the pixels. That `paint` leaves the band out.
    /// Pixels under a card that `paint` draws opaque there are left as they are.
    void clearFrame(QImage& frame, const QRegion& dirty, const StringState& s, ReferenceSeconds now);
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
    /// this frame's and the last frame's regions only. Without `cards` the cards themselves are
    /// left out (a birthday's glow stays): `changedCards` says where they change. Without
    /// `string` the string's runs are left out (nails stay): `changedString` says where they
    /// change.
    static QRegion paintedRegion(const StringState& s, bool cards = true, bool string = true);
    /// Decides how the next frames draw each card: at its exact angle and place when it hangs
    /// where it hung at the last call, else at the nearest step of its angle and whole pixel.
    /// Returns where the window shows a card that is now drawn differently (its old place and
    /// its new one), and a card's old place when it is gone. A card a breeze sways less than a
    /// step from where the window shows it is left as it is: most frames of a breeze change a
    /// few cards, not twelve. Frames painted after the call draw the cards so.
    QRegion changedCards(const StringState& s, double pixelRatio, ReferenceSeconds now);
    /// Whether the window shows a card at a step of its swing rather than exactly where it
    /// hangs: the next call of `changedCards` on a still string draws it exactly.
    bool showsStepped() const;
    /// Decides which points the next frames draw the string, its touch band and the snow on it
    /// through: each point where the window shows it, unless it has moved more than half a
    /// device pixel from there (any distance when `exact`): no further than a swinging card,
    /// which is drawn at a whole device pixel, is from its own place. A breeze moves the string
    /// a tenth of a point a frame at most, so most frames redraw a few short pieces of it.
    /// While nobody is near, a frame that repaints nothing else (`othersChange` false) lets
    /// the points lag by up to a whole device pixel: half of a breeze's frames repainted the
    /// string alone, and each frame costs a flush and the server's answer besides its pixels.
    /// The next frame that repaints a card brings the string back within half a pixel.
    /// Returns where the window's string changes: the runs about the points that moved, drawn
    /// before and now. With lights or ornaments hanging from the string, snow lying on it or
    /// particles in the air, the string is drawn exactly and all its runs are returned.
    QRegion changedString(const StringState& s, double pixelRatio, bool exact, bool othersChange = true);
    /// Whether the window shows the string even a little off where it hangs: the next call of
    /// `changedString` with `exact` draws it where it is.
    bool showsStringOff(const StringState& s) const;

    CardCache& cards() { return cards_; }
    TurnedCards& turnedCards() { return turned_; }
    const RopeStrokeCache& strokes() const { return strokes_; }
    /// Whether the last frame drew a card at the nearest step of its angle rather than at its
    /// exact angle (it was swinging): the frame after it stops should be drawn once more.
    bool drewStepped() const { return drewStepped_; }

private:
    /// Where the cards `paint` draws at `now` are opaque for certain (points): the clear leaves it.
    QRegion opaqueCards(const StringState& s, ReferenceSeconds now, double pixelRatio);
    /// The points a frame of `s` draws the string through (see changedString).
    const Rope::Points& shownLine(const StringState& s) const;
    /// Whether a frame of `s` draws the touch band: the window lies among the desktop's.
    static bool drawsTouchBand(const StringState& s);
    void drawPhotos(QPainter& p, const StringState& s, ReferenceSeconds now);
    /// A birthday card's sparkles, circling about it.
    static void drawSparkles(QPainter& p, const StringState& s, const Photo& ph);
    /// Draws a card turned with its swing and its clip from `turned_`; false when it has to be
    /// drawn afresh (the caches are off, the painter is turned or sheared).
    bool drawTurned(QPainter& p, const Photo& ph, QPointF at, const QImage& card, const QRectF& target);

    /// Where a card hung and how it was turned at the last frame, to tell a card at rest.
    struct LastPlace
    {
        double angle = 0;
        QPointF at;
    };
    /// How a card is drawn from its turned images: exactly (`still`), or at a step of its angle
    /// and a whole device pixel.
    struct CardLook
    {
        bool still = false;
        qint64 turn = 0;  ///< the step of the angle, or the exact angle's bits when still
        qint64 place = 0; ///< where within the pixel, when still
        QPoint whole;     ///< the device pixel the card's rope point lands on
        double angle = 0; ///< the angle drawn
        QPointF offset;   ///< within the pixel, when still
        bool operator==(const CardLook& o) const
        {
            return still == o.still && turn == o.turn && place == o.place && whole == o.whole;
        }
    };
    static CardLook lookFor(const Photo& ph, QPointF deviceAt, bool still);
    /// Whether a swinging card is still close enough to the look the window shows it in (its
    /// rope point at `deviceAt`) to keep it.
    static bool keepsLook(const CardLook& shown, const Photo& ph, QPointF deviceAt);
    /// How many steps of its angle a card's look moves by at once (fast turns skip some).
    static qint64 stepsApart(const Photo& ph);
    /// A card as the window shows it since the last `changedCards`.
    struct Shown
    {
        CardLook look;
        double angle = 0; ///< the card's own angle and rope point then
        QPointF at;
        double scale = 1;
        qint64 picture = 0; ///< what its image shows: side, develop stage, festival, clip
        bool live = false;  ///< drawn afresh (turning over): changes every frame
        QRect box;          ///< where it may paint (points)
        qint64 plan = 0;    ///< the plan that last saw it (see `plans_`)
    };

    /// The points the string is drawn through, as planned by `changedString` for a string whose
    /// points were `stringPlannedFor_`; none planned while `stringPlanned_` is false.
    Rope::Points stringShown_{};
    Rope::Points stringPlannedFor_{};
    bool stringPlanned_ = false;
    std::map<int, QPointF> nailsShown_; ///< the nails as the window shows them

    CardCache cards_;
    TurnedCards turned_;
    TouchBandBoxes touchBand_;
    RopeStrokeCache strokes_;
    QHash<PhotoId, LastPlace> lastPlace_;
    QHash<PhotoId, Shown> shown_;
    qint64 plans_ = 0;                ///< the plans `changedCards` has made (`shown_` is updated in place)
    std::vector<QRect> coverBoxes_;   ///< `opaqueCards`' boxes, kept for the next frame's
    std::vector<QRect> changedBoxes_; ///< `changedCards`' boxes, kept for the next plan's
    DeviceClip clip_;                 ///< the frame's clip, while it paints
    bool drewStepped_ = false;
    bool bandCleared_ = false;      ///< the frame was cleared with its touch band (see clearFrame)
    std::vector<QRect> bandPixels_; ///< scratch: the touch band's boxes in device pixels
    std::vector<QRect> bandParts_;  ///< scratch: those within a box of the frame's region
};
