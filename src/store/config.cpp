#include "store/config.h"

#include "store/defaults.h"

#include <memory>

namespace {

std::unique_ptr<Config> current;

void ensureRegistered()
{
    // Registering is cheap and idempotent; checking each time also covers a store that was
    // swapped for another one (tests).
    Defaults& store = Defaults::shared();
    if (!store.registeredDefault(QStringLiteral("sag")).isValid()) store.registerDefaults(defaultSettings());
}

} // namespace

const QVariantMap& defaultSettings()
{
    static const QVariantMap table = {
        {"stringColor", QStringLiteral("twine")},
        {"thickness", 2.2},
        {"sag", 0.06},
        {"lights", QStringLiteral("sunset")},
        {"lightColor", QStringLiteral("warm")},
        {"frame", QStringLiteral("polaroid")},
        {"size", QStringLiteral("medium")},
        {"clip", QStringLiteral("wood")},
        {"develop", QStringLiteral("quick")},
        {"font", QStringLiteral("Kalam-Regular")},
        {"breeze", true},
        {"breezeStrength", 0.5},
        {"onThisDay", true},
        {"birthdays", true},
        {"festival", QStringLiteral("auto")},
        {"sounds", true},
        {"volume", 0.6},
        {"peek", QStringLiteral("ctrlopt")},
    };
    return table;
}

Config Config::load(const Defaults& store)
{
    const QVariantMap& d = defaultSettings();
    auto text = [&](const char* key) {
        const QString fallback = d.value(QLatin1String(key)).toString();
        return store.text(QLatin1String(key), fallback);
    };
    auto real = [&](const char* key) {
        return store.real(QLatin1String(key), d.value(QLatin1String(key)).toDouble());
    };
    auto flag = [&](const char* key) {
        return store.flag(QLatin1String(key), d.value(QLatin1String(key)).toBool());
    };

    Config c;
    c.stringColor = text("stringColor");
    c.lights = text("lights");
    c.lightColor = text("lightColor");
    c.frame = text("frame");
    c.size = text("size");
    c.clip = text("clip");
    c.develop = text("develop");
    c.font = text("font");
    c.festival = text("festival");
    c.peek = text("peek");
    c.thickness = real("thickness");
    c.sag = real("sag");
    c.breezeStrength = real("breezeStrength");
    c.volume = real("volume");
    c.breeze = flag("breeze");
    c.onThisDay = false; // built, but switched off: the stored choice is never read here
    c.birthdays = flag("birthdays");
    c.sounds = flag("sounds");

    bool known = false;
    for (std::string_view name : handwritingFontNames)
        known = known || c.font == QLatin1String(name.data(), qsizetype(name.size()));
    if (!known) c.font = QStringLiteral("Kalam-Regular");
    return c;
}

double Config::cardWidth() const
{
    if (size == u"small") return 116;
    if (size == u"large") return 176;
    return 144;
}

double Config::developSeconds() const
{
    if (develop == u"off") return 0;
    if (develop == u"quick") return 25;
    return 150;
}

const Config& cfg()
{
    if (!current) {
        ensureRegistered();
        current = std::make_unique<Config>(Config::load(Defaults::shared()));
    }
    return *current;
}

const Config& reloadConfig()
{
    ensureRegistered();
    current = std::make_unique<Config>(Config::load(Defaults::shared()));
    return *current;
}
