#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

class Defaults;

/// Every key of the settings store, written once: its name, its type, its default and what it
/// may hold. The defaults registration, the settings snapshot (`Config`), the Settings window and
/// the tests all read this table, so adding or changing a key is one edit here.
///
/// A value read from the file is checked against its entry: a number that is not finite or lies
/// outside the key's accepted range, a flag or number that does not parse, and an option that is
/// not one of the key's values all read as the key's default (an option reads as `unknownAs`
/// where an unknown value already had a meaning of its own: unknown lights are off, an unknown
/// develop speed is the slow one, an unknown festival is none). Nothing a person types into the
/// file can make the string vanish, hang or crash.
///
/// The accepted range of a real setting is deliberately wider than the Settings window's slider
/// (`sliderLow`…`sliderHigh`): a hand-edited thickness of 9 is honoured as 9, while -5, 1e308 and
/// nan are not.

enum class SettingType { Text, Option, Real, Integer, Flag, Map };

/// The keys, in the order of the table below.
enum class Key {
    // The eighteen user settings (registered with the store, read into `Config`).
    stringColor,
    thickness,
    sag,
    lights,
    lightColor,
    frame,
    size,
    clip,
    develop,
    font,
    breeze,
    breezeStrength,
    onThisDay,
    birthdays,
    festival,
    sounds,
    volume,
    peek,
    // Remembered state written by the program itself (no registered default).
    pins,
    onTop,
    hidden,
    welcomed,
    otdDay,
    lat,
    lon,
    settingsTab,
};

struct Setting
{
    Key key;
    std::string_view name;
    SettingType type;
    /// One of the eighteen user settings: registered as a fallback with the store.
    bool registered;
    /// The default of a Text or Option key.
    std::string_view text = {};
    /// The default of a Real, Integer or Flag key (a flag: 0 or 1).
    double number = 0;
    /// The accepted range of a Real or Integer key; anything outside reads as the default.
    double low = 0;
    double high = 0;
    /// The range the Settings window's slider offers (Real keys shown with a slider).
    double sliderLow = 0;
    double sliderHigh = 0;
    /// The values an Option key may hold.
    std::span<const std::string_view> options = {};
    /// What a value not among `options` reads as; the default when empty.
    std::string_view unknownAs = {};

    QString keyName() const { return QString::fromLatin1(name.data(), qsizetype(name.size())); }
    /// The default as the store registers it: QString, double, int or bool. Invalid for keys
    /// without a default (maps, `otdDay`, `lat`, `lon`).
    QVariant defaultValue() const;
    /// Whether `value` (as `read` would return it) is one this key may hold.
    bool accepts(const QVariant& value) const;
};

namespace SettingOptions {
inline constexpr std::array<std::string_view, 5> stringColor = {"twine", "red", "white", "black", "gold"};
inline constexpr std::array<std::string_view, 3> lights = {"off", "sunset", "always"};
inline constexpr std::array<std::string_view, 2> lightColor = {"warm", "multi"};
inline constexpr std::array<std::string_view, 3> frame = {"polaroid", "classic", "bare"};
inline constexpr std::array<std::string_view, 3> size = {"small", "medium", "large"};
inline constexpr std::array<std::string_view, 6> clip = {"wood", "red", "blue", "mint", "pink", "black"};
inline constexpr std::array<std::string_view, 3> develop = {"off", "quick", "natural"};
inline constexpr std::array<std::string_view, 5> font = {
    "Kalam-Regular", "PatrickHand-Regular", "Caveat-Regular", "Noteworthy-Light", "BradleyHandITCTT-Bold"};
inline constexpr std::array<std::string_view, 6> festival = {"auto",      "off",  "diwali",
                                                             "christmas", "holi", "winter"};
inline constexpr std::array<std::string_view, 3> peek = {"ctrlopt", "optcmd", "ctrlshift"};
} // namespace SettingOptions

inline constexpr std::array<Setting, 26> settingsTable = {{
    {Key::stringColor, "stringColor", SettingType::Option, true, "twine", 0, 0, 0, 0, 0,
     SettingOptions::stringColor},
    {Key::thickness, "thickness", SettingType::Real, true, {}, 2.2, 0.5, 12, 1.2, 4.0},
    {Key::sag, "sag", SettingType::Real, true, {}, 0.06, 0, 1, 0.01, 0.2},
    {Key::lights, "lights", SettingType::Option, true, "sunset", 0, 0, 0, 0, 0, SettingOptions::lights,
     "off"},
    {Key::lightColor, "lightColor", SettingType::Option, true, "warm", 0, 0, 0, 0, 0,
     SettingOptions::lightColor},
    {Key::frame, "frame", SettingType::Option, true, "polaroid", 0, 0, 0, 0, 0, SettingOptions::frame},
    {Key::size, "size", SettingType::Option, true, "medium", 0, 0, 0, 0, 0, SettingOptions::size},
    {Key::clip, "clip", SettingType::Option, true, "wood", 0, 0, 0, 0, 0, SettingOptions::clip},
    {Key::develop, "develop", SettingType::Option, true, "quick", 0, 0, 0, 0, 0, SettingOptions::develop,
     "natural"},
    {Key::font, "font", SettingType::Option, true, "Kalam-Regular", 0, 0, 0, 0, 0, SettingOptions::font},
    {Key::breeze, "breeze", SettingType::Flag, true, {}, 1},
    {Key::breezeStrength, "breezeStrength", SettingType::Real, true, {}, 0.5, 0, 2, 0.15, 1.0},
    {Key::onThisDay, "onThisDay", SettingType::Flag, true, {}, 1},
    {Key::birthdays, "birthdays", SettingType::Flag, true, {}, 1},
    {Key::festival, "festival", SettingType::Option, true, "auto", 0, 0, 0, 0, 0, SettingOptions::festival,
     "off"},
    {Key::sounds, "sounds", SettingType::Flag, true, {}, 1},
    {Key::volume, "volume", SettingType::Real, true, {}, 0.6, 0, 1, 0, 1},
    {Key::peek, "peek", SettingType::Option, true, "ctrlopt", 0, 0, 0, 0, 0, SettingOptions::peek},
    {Key::pins, "pins", SettingType::Map, false},
    {Key::onTop, "onTop", SettingType::Flag, false, {}, 0},
    {Key::hidden, "hidden", SettingType::Flag, false, {}, 0},
    {Key::welcomed, "welcomed", SettingType::Flag, false, {}, 0},
    {Key::otdDay, "otdDay", SettingType::Text, false},
    {Key::lat, "lat", SettingType::Real, false, {}, 0, -90, 90},
    {Key::lon, "lon", SettingType::Real, false, {}, 0, -180, 180},
    {Key::settingsTab, "settingsTab", SettingType::Integer, false, {}, 0, 0, 4},
}};

/// The table entry of `key`.
constexpr const Setting& setting(Key key)
{
    return settingsTable[std::size_t(key)];
}

/// The entry named `name`, or none for a key this program does not know.
const Setting* findSetting(QStringView name);

/// The name of `key` as the store spells it.
inline QString keyName(Key key)
{
    return setting(key).keyName();
}

/// The key's value in `store`, checked against its entry: a QString (Text, Option), double
/// (Real), int (Integer), bool (Flag) or QVariantMap (Map). A missing or unacceptable value reads
/// as the default; a key without a default (lat, lon, otdDay, a map) reads as invalid / empty.
QVariant readSetting(const Defaults& store, Key key);
QString readText(const Defaults& store, Key key);
double readReal(const Defaults& store, Key key);
int readInteger(const Defaults& store, Key key);
bool readFlag(const Defaults& store, Key key);
