#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

class Photo;
class QPaintDevice;
class QPainter;

/// The transparent margin, in points, around a card image with its shadow: the scene draws such
/// an image over the card's rectangle grown by this much on every side.
inline constexpr double cardPad = 16;

/// One side of `photo`'s card, `width` points wide, at `scale` pixels per point, without a
/// shadow. The shape always follows the photo's own aspect, whatever `picture` is passed (the
/// string passes its small copy, the lift view a larger one). `develop` 0…1 is how far the print
/// has developed, starting from `gray` (the picture's grey copy; none leaves the grey stage out);
/// `holi` adds the festival's colour blots to the front. Nothing when the bitmap can't be made.
std::optional<QImage> renderCard(const Photo& photo, double width, const QImage& picture, bool back,
                                 double develop, bool holi, double scale, const QImage* gray = nullptr);

/// `card` on a larger transparent canvas (cardPad points more on every side, at `scale` pixels
/// per point) with a soft drop shadow below it. Nothing when the canvas can't be made.
std::optional<QImage> withShadow(const QImage& card, double scale = 2);

/// Draws `image` upright into `rect`.
void put(QPainter& painter, const QImage& image, const QRectF& rect);

/// Draws `image` so that it covers `rect`, keeping its proportions, centred and cropped to
/// `rect`, at opacity `alpha`.
void putFill(QPainter& painter, const QImage& image, const QRectF& rect, double alpha);

/// The handwriting size a caption is written at in `strip`: half the strip's height, made
/// smaller in steps of half a point while the text is wider than the strip allows, but never to
/// 7 points or less. `device` is what the text will be drawn on (it decides the font's metrics).
double captionSize(const QString& caption, const QRectF& strip, const QPaintDevice* device);
