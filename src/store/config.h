#pragma once

#include <QString>
#include <QVariantMap>

#include <array>
#include <string_view>

class Defaults;

/// The settings snapshot: every user setting, read at once and never edited field by field.
/// `cfg()` is the current one; `reloadConfig()` replaces it whole when the store changes.
struct Config
{
    QString stringColor;
    QString lights;
    QString lightColor;
    QString frame;
    QString size;
    QString clip;
    QString develop;
    QString font;
    QString festival;
    QString peek;
    double thickness = 0;
    double sag = 0;
    double breezeStrength = 0;
    double volume = 0;
    bool breeze = false;
    bool onThisDay = false;
    bool birthdays = false;
    bool sounds = false;

    /// Reads the store. A text setting that is missing or not text reads as its default; a font
    /// that is not one of the handwriting fonts reads as "Kalam-Regular"; reals and flags come
    /// from the store's typed reads. `onThisDay` is always false: the feature is built but off.
    static Config load(const Defaults& store);

    /// Card width in points for the `size` setting: 116, 144 (also any unknown value) or 176.
    double cardWidth() const;
    /// Seconds a new photo takes to develop: 0, 25, or 150 (also any unknown value).
    double developSeconds() const;
};

/// The eighteen settings and their defaults, as registered with the store (never written).
const QVariantMap& defaultSettings();

/// The handwriting font names a `font` setting may hold.
inline constexpr std::array<std::string_view, 5> handwritingFontNames = {
    "Kalam-Regular", "PatrickHand-Regular", "Caveat-Regular", "Noteworthy-Light", "BradleyHandITCTT-Bold"};

/// The current snapshot. On first use the defaults are registered with the shared store and the
/// snapshot is loaded from it.
const Config& cfg();
/// Replaces the snapshot with a fresh load of the shared store and returns it.
const Config& reloadConfig();
