#pragma once

#include <QString>
#include <QVariantMap>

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

    /// Reads the store through the settings table: a value that is missing, mistyped, not finite,
    /// out of its key's range or not one of its options reads as the key's default (see
    /// settings_table.h), so a font that is not one of the handwriting fonts reads as
    /// "Kalam-Regular". `onThisDay` is always false: the feature is built but off.
    static Config load(const Defaults& store);

    /// Card width in points for the `size` setting: 116, 144 (also any unknown value) or 176.
    double cardWidth() const;
    /// Seconds a new photo takes to develop: 0, 25, or 150 (also any unknown value).
    double developSeconds() const;
};

/// The eighteen settings and their defaults, as registered with the store (never written).
const QVariantMap& defaultSettings();

/// The current snapshot. On first use the defaults are registered with the shared store and the
/// snapshot is loaded from it.
const Config& cfg();
/// Replaces the snapshot with a fresh load of the shared store and returns it.
const Config& reloadConfig();
