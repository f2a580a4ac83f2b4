/*
 * Holds the program's current settings as one snapshot loaded from the shared store. cfg loads it
 * on first use and reloadConfig loads it anew; both first make sure that the store knows the
 * defaults from the settings table. The snapshot does not follow the store by itself, so a change
 * shows only after reloadConfig.
 */
#include "store/config.h"

#include "store/defaults.h"
#include "store/settings_table.h"

#include <memory>

namespace {

// Null until the first cfg or reloadConfig. Each reload destroys the old object, so a reference
// obtained earlier must not be used afterwards.
std::unique_ptr<Config> current;

void ensureRegistered()
{
    // Registering is cheap and idempotent; checking each time also covers a store that was
    // swapped for another one (tests).
    Defaults& store = Defaults::shared();
    // One key stands for the whole table: if sag has a default, the rest are taken as registered
    // too.
    if (!store.registeredDefault(keyName(Key::sag)).isValid()) store.registerDefaults(defaultSettings());
}

} // namespace

const QVariantMap& defaultSettings()
{
    // Built once, from those table rows that are marked as registered.
    static const QVariantMap table = [] {
        QVariantMap m;
        for (const Setting& s : settingsTable)
            if (s.registered) m.insert(s.keyName(), s.defaultValue());
        return m;
    }();
    return table;
}

Config Config::load(const Defaults& store)
{
    Config c;
    c.stringColor = readText(store, Key::stringColor);
    c.lights = readText(store, Key::lights);
    c.lightColor = readText(store, Key::lightColor);
    c.frame = readText(store, Key::frame);
    c.size = readText(store, Key::size);
    c.clip = readText(store, Key::clip);
    c.develop = readText(store, Key::develop);
    c.font = readText(store, Key::font);
    c.festival = readText(store, Key::festival);
    c.peek = readText(store, Key::peek);
    c.thickness = readReal(store, Key::thickness);
    c.sag = readReal(store, Key::sag);
    c.breezeStrength = readReal(store, Key::breezeStrength);
    c.volume = readReal(store, Key::volume);
    c.breeze = readFlag(store, Key::breeze);
    c.onThisDay = false; // built, but switched off: the stored choice is never read here
    c.birthdays = readFlag(store, Key::birthdays);
    c.sounds = readFlag(store, Key::sounds);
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
