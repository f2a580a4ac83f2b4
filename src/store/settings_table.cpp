/*
 * Checks setting values against the header's table and turns stored ones into typed ones.
 * readSetting takes the key's entry, reads the store according to the entry's type and puts a
 * fallback in place of what the entry does not allow. readText, readReal, readInteger and readFlag
 * convert its result, while Setting::accepts applies the same range and option tests to a value
 * already in hand.
 */
#include "store/settings_table.h"

#include "store/defaults.h"

#include <cmath>

namespace {

QString toQString(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

bool inRange(const Setting& s, double v)
{
    // Both ends are allowed: thickness takes 0.5 and 12, but not 12.1.
    return std::isfinite(v) && v >= s.low && v <= s.high;
}

bool isOption(const Setting& s, const QString& v)
{
    for (std::string_view option : s.options)
        if (v == QLatin1String(option.data(), qsizetype(option.size()))) return true;
    return false;
}

} // namespace

QVariant Setting::defaultValue() const
{
    switch (type) {
    case SettingType::Text:
        return text.empty() ? QVariant() : QVariant(toQString(text));
    case SettingType::Option:
        return toQString(text);
    case SettingType::Real:
        // An unregistered real (lat, lon) gives an invalid value, because 0 is itself a coordinate
        // in range. Through readReal the two look alike: invalid converts to 0.
        return registered ? QVariant(number) : QVariant();
    case SettingType::Integer:
        return int(number);
    case SettingType::Flag:
        return number != 0;
    case SettingType::Map:
        return {};
    }
    return {};
}

bool Setting::accepts(const QVariant& value) const
{
    switch (type) {
    case SettingType::Text:
        return value.typeId() == QMetaType::QString;
    case SettingType::Option:
        return value.typeId() == QMetaType::QString && isOption(*this, value.toString());
    case SettingType::Real:
    case SettingType::Integer: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !inRange(*this, d)) return false;
        // Integers must also be whole: for settingsTab 3.0 passes and 2.5 does not.
        return type == SettingType::Real || d == std::floor(d);
    }
    case SettingType::Flag:
        return value.typeId() == QMetaType::Bool;
    case SettingType::Map:
        return value.typeId() == QMetaType::QVariantMap;
    }
    return false;
}

const Setting* findSetting(QStringView name)
{
    // The comparison is case-sensitive, and the pointer returned is into the constant table, so it
    // stays valid for the whole run.
    for (const Setting& s : settingsTable)
        if (name == QLatin1String(s.name.data(), qsizetype(s.name.size()))) return &s;
    return nullptr;
}

QVariant readSetting(const Defaults& store, Key key)
{
    const Setting& s = setting(key);
    const QString name = s.keyName();
    switch (s.type) {
    case SettingType::Text:
        // Presence is asked first so that a missing otdDay reads as invalid and not as an empty
        // text.
        return store.contains(name) ? QVariant(store.text(name, toQString(s.text))) : s.defaultValue();
    case SettingType::Option: {
        // A stored "blue" reads as "off" for lights, which has an unknownAs, and as the default
        // "polaroid" for frame, which has none.
        const QString v = store.text(name, toQString(s.text));
        if (isOption(s, v)) return v;
        // A value that is stored but unknown has a meaning of its own for a few keys.
        return store.contains(name) && !s.unknownAs.empty() ? toQString(s.unknownAs) : toQString(s.text);
    }
    case SettingType::Real: {
        // The store's typed read answers NaN for a key that is missing or does not parse, so the
        // range check below sends both to the default.
        const double d = store.real(name, std::nan(""));
        if (inRange(s, d)) return d;
        return s.defaultValue();
    }
    case SettingType::Integer: {
        const double d = store.real(name, std::nan(""));
        // The range is tested before the cast, so the number is known to fit an int. A fraction is
        // not rounded: 2.5 gives the default.
        if (inRange(s, d) && d == std::floor(d)) return int(d);
        return s.defaultValue();
    }
    case SettingType::Flag:
        return store.flag(name, s.number != 0);
    case SettingType::Map:
        // A missing map reads as an empty map, whereas defaultValue gives an invalid value for it.
        return store.map(name).value_or(QVariantMap());
    }
    return {};
}

QString readText(const Defaults& store, Key key)
{
    return readSetting(store, key).toString();
}

double readReal(const Defaults& store, Key key)
{
    return readSetting(store, key).toDouble();
}

int readInteger(const Defaults& store, Key key)
{
    return readSetting(store, key).toInt();
}

bool readFlag(const Defaults& store, Key key)
{
    return readSetting(store, key).toBool();
}
