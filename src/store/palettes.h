#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <string_view>

/// An sRGB colour with components 0…1, as the palettes below are written.
struct Rgb
{
    double r, g, b, a = 1;
    QColor color() const { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
    QColor withAlpha(double alpha) const
    {
        return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
    }
};

struct NamedColor
{
    std::string_view key;
    Rgb rgb;
};

/// The string's colours, by setting value.
inline constexpr std::array<NamedColor, 5> stringColors = {{
    {"twine", {0.58, 0.44, 0.31}},
    {"red", {0.74, 0.16, 0.17}},
    {"white", {0.95, 0.94, 0.91}},
    {"black", {0.13, 0.13, 0.14}},
    {"gold", {0.84, 0.67, 0.30}},
}};

/// The colour for a `stringColor` setting; anything unknown draws as twine.
inline Rgb stringColor(const QString& key)
{
    for (const NamedColor& c : stringColors)
        if (key == QLatin1String(c.key.data(), qsizetype(c.key.size()))) return c.rgb;
    return stringColors[0].rgb;
}

/// Holi colours: the festive string (four segments per colour) and the colour puffs.
inline constexpr std::array<Rgb, 5> holiColors = {{
    {1, 0.18, 0.55},
    {1, 0.85, 0.1},
    {0.15, 0.8, 0.35},
    {0.2, 0.5, 1},
    {1, 0.5, 0.1},
}};

/// Clip colours: the face fills the clip's body, the edge outlines it.
struct ClipColor
{
    std::string_view key;
    Rgb face;
    Rgb edge;
};

inline constexpr std::array<ClipColor, 6> clipColors = {{
    {"wood", {0.85, 0.69, 0.48}, {0.55, 0.41, 0.27}},
    {"red", {0.86, 0.25, 0.24}, {0.55, 0.12, 0.12}},
    {"blue", {0.36, 0.6, 0.88}, {0.18, 0.35, 0.58}},
    {"mint", {0.55, 0.85, 0.72}, {0.27, 0.55, 0.43}},
    {"pink", {0.96, 0.62, 0.76}, {0.7, 0.35, 0.5}},
    {"black", {0.18, 0.18, 0.19}, {0.05, 0.05, 0.05}},
}};

/// The clip colours for a `clip` setting; anything unknown is wood.
inline const ClipColor& clipColor(const QString& key)
{
    for (const ClipColor& c : clipColors)
        if (key == QLatin1String(c.key.data(), qsizetype(c.key.size()))) return c;
    return clipColors[0];
}

/// Bulbs of the "multi" lights (bulb j takes entry j mod 5), and the confetti.
inline constexpr std::array<Rgb, 5> lightColors = {{
    {1, 0.38, 0.32},
    {1, 0.8, 0.3},
    {0.42, 0.9, 0.45},
    {0.38, 0.62, 1},
    {1, 0.48, 0.8},
}};

/// The bulb colour of warm white lights.
inline constexpr Rgb warmLight = {1, 0.82, 0.52};
