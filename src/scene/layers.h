#pragma once

#include "string/rope.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <array>
#include <utility>
#include <vector>

class QPainter;
class RopeStrokeCache;
class StringState;

// The scene's layers other than the cards, each drawn from the string's state alone.

/// The shadow, the string itself (in Holi's colours during Holi) and its sheen, through `pts`
/// (the chain's points as the frame draws them, see SceneRenderer::changedString).
/// The pixels of its strokes are kept in `kept` from frame to frame (see RopeStrokeCache).
void drawStringLayers(QPainter& p, const StringState& s, const Rope::Points& pts,
                      RopeStrokeCache* kept = nullptr);
/// An all but invisible band, 20 points each side of the string, that gives the desktop-level
/// window something to catch the pointer with, in the `boxes` of `touchBandBoxes`; painted
/// first, on a cleared frame.
void drawTouchBand(QPainter& p, const std::vector<QRect>& boxes);
/// The touch band's colour, premultiplied.
QRgb touchBandColor();
/// The boxes the touch band fills (whole points), left to right.
std::vector<QRect> touchBandBoxes(const StringState& s, const Rope::Points& pts);
/// The touch band's boxes of the last two strings asked about: a frame asks about the string
/// the window shows and the one it is about to show, the next about that one again.
class TouchBandBoxes
{
public:
    const std::vector<QRect>& of(const StringState& s, const Rope::Points& pts);

private:
    struct Entry
    {
        Rope::Points pts{};
        double width = -1;
        std::vector<QRect> boxes;
    };
    std::array<Entry, 2> entries_;
    size_t newest_ = 0;
    std::vector<std::pair<double, double>> runs_; ///< scratch: the string's rows in each strip
};
/// The fairy-light bulbs with their glow, faded by the light level and twinkling while awake,
/// along the string through `pts`.
void drawLights(QPainter& p, const StringState& s, const Rope::Points& pts);
/// Whether the lights look the same from one frame to the next on a string that keeps still:
/// off, or neither fading nor twinkling.
bool lightsStill(const StringState& s);
/// Where the bulbs at `bulbs` (StringState::lightPoints), and their glows, are copied to on a
/// screen of `pixelRatio` (see SpriteSheet::snapped): where two strings' places are the same,
/// so are their lights.
std::vector<QPoint> bulbPlaces(const std::vector<QPointF>& bulbs, double pixelRatio);
/// Where a bulb at `at` may paint, its glow included.
QRect bulbBox(QPointF at);
/// The festival's ornaments between the photos: stars at Christmas, diyas at Diwali.
void drawOrnaments(QPainter& p, const StringState& s);
/// Where the festival's ornaments hang from the string (none without one).
std::vector<QPointF> ornamentSpots(const StringState& s);
/// The message pill, or the hints on an empty string.
void drawMessages(QPainter& p, const StringState& s);

/// Where the two hint lines of an empty string are drawn under `anchor` (the middle of the
/// string): the text boxes of the heading and of the line under it.
struct HintLines
{
    QRectF heading;
    QRectF line2;
};
HintLines hintLines(QPointF anchor);
/// The hints show on an empty string with no message, never in the demo.
bool showsHints(const StringState& s);
/// The hint heading's handwriting, 26 view points.
QFont hintHeadingFont();

/// The font of the message pill and the hint's second line.
QFont messageFont();
/// The message pill for `text` hung below `anchor` (the middle of the string).
QRectF toastPill(const QString& text, QPointF anchor);
