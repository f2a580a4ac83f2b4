#pragma once

#include <QImage>
#include <QTransform>

/// A premultiplied image drawn turned by up to 25° (and scaled by about one), as a swinging card
/// is drawn: each pixel bilinear from the four source pixels around the point its centre comes
/// from, clamped at the image's edges, and covered where its centre falls inside the image, as
/// QPainter draws a smoothly transformed image without anti-aliasing. Every target pixel is
/// written, those left uncovered transparent, so the target needs no clearing first.
///
/// Eight target pixels at a time with AVX2, where they read two neighbouring rows and columns of
/// the source (or a few more, where a row or a column steps within them): the processor loads
/// the rows straight, where Qt's turn gathers every pixel one by one. Pixels near the image's edges
/// go one at a time, with the same arithmetic, so both give the same pixels to the bit.
namespace TurnedPixels {

/// The steepest turn drawn: the source's rows step by at most three within eight target
/// pixels, up to about 25°, while its columns step by at most one more or less than the
/// target's (`steepestAlong`, to 31°).
constexpr double steepest = 3.0 / 7;
constexpr double steepestAlong = 1.0 / 7;

/// Draws `src` onto every pixel of `dst` through `srcToDst` (source pixels to target pixels),
/// both premultiplied ARGB32. False, and `dst` untouched, when it is not such a turn: mirrored,
/// sheared, or steeper than `steepest`.
bool draw(const QImage& src, const QTransform& srcToDst, QImage& dst);

/// The outermost rows and columns of a source that `clearEdges` makes transparent.
constexpr int edgeWidth = 2;
/// Makes the image's `edgeWidth` outermost rows and columns transparent (premultiplied ARGB32).
/// Of such a source, `draw` works out only the pixels whose source squares lie a pixel inside
/// its edges: the rest take only transparent pixels, and are written transparent at once.
void clearEdges(QImage& image);

/// Whether eight pixels at a time are drawn with AVX2. Without it `draw` goes pixel by pixel,
/// slower than Qt's own turn: callers turn with Qt then.
bool quick();
/// Uses AVX2 where the processor has it (as from the start), or not; for tests that compare
/// both. Returns whether it is used now.
bool useAvx2(bool on);

} // namespace TurnedPixels
