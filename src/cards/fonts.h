#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

/// A handwriting font on offer: what the font picker shows, and the name the `font` setting
/// stores.
struct HandwritingFont
{
    std::string_view displayName;
    std::string_view fontName;
};

inline constexpr std::array<HandwritingFont, 5> handwritingFonts = {{
    {"Kalam", "Kalam-Regular"},
    {"Patrick Hand", "PatrickHand-Regular"},
    {"Caveat", "Caveat-Regular"},
    {"Noteworthy", "Noteworthy-Light"},
    {"Bradley Hand", "BradleyHandITCTT-Bold"},
}};

/// Makes the .ttf files of the resource folder's "Fonts" usable in this process. Safe to call
/// more than once; missing files or folders are not an error. Needs the GUI application: called
/// before it exists, it does nothing.
void registerFonts();

/// The font files registerFonts() has registered so far, each once, in the order registered.
QStringList registeredFontFiles();

/// A handwriting font at `size` points, with the characters it lacks taken from Kalam, then
/// Farsan. `font` defaults to the `font` setting; a font that isn't available falls back to Kalam
/// at the plain size, then to the system font.
///
/// Sizes are point sizes (QFont::pointSizeF, fractions kept). Cards are painted on images of
/// 72 dots per inch (dotsPerMeter 2835), where a point is one unit of the painter's coordinates:
/// there a font of `size` points draws `size` units tall, whatever the painter's scale. The font
/// engine sets glyphs at whole device pixels, so on such an image the size drawn is rounded to
/// the nearest whole unit (13.65 draws as 14); text that must keep the fraction is drawn with
/// the font k times larger under a painter scaled by 1/k. Measure with QFontMetricsF(font,
/// device) on that image, not QFontMetricsF(font), which uses the screen's resolution. In
/// windows a point is the screen's point, like every other text there.
QFont handwriting(double size, std::optional<QString> font = std::nullopt);

/// The name font (Fraunces, semibold-ish, soft) at `size` points, sized as handwriting() is; a
/// semibold system font when it isn't available.
QFont wordmark(double size);

/// The colour of all handwriting: a dark blue ink.
inline QColor ink()
{
    return QColor::fromRgbF(0.13f, 0.17f, 0.36f);
}
