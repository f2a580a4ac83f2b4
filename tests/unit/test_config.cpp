/*
 * Checks how stored settings become the values the program uses. A Defaults store holds what was
 * typed or set, the settings table says which values each key accepts and what to read in place of
 * others, and Config::load gathers the results into one snapshot. Some tests set values through
 * the store, others write the file by hand so that the text passes through the parser. The table
 * itself is checked too, for its order, unique names and usable defaults.
 */
#include "store/config.h"
#include "store/defaults.h"
#include "store/settings_table.h"

#include <QFile>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The folder is declared before the store because the store's path comes from it and members are
// built in this order. SetUp registers the defaults, so a key that isn't in the file still has an
// answer.
class ConfigLoad : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    Defaults store{dir.filePath("Strandel.conf")};
    void SetUp() override { store.registerDefaults(defaultSettings()); }
};

TEST_F(ConfigLoad, FreshStoreGivesTheDefaults)
{
    const Config c = Config::load(store);
    EXPECT_EQ(c.stringColor, "twine");
    EXPECT_EQ(c.lights, "sunset");
    EXPECT_EQ(c.lightColor, "warm");
    EXPECT_EQ(c.frame, "polaroid");
    EXPECT_EQ(c.size, "medium");
    EXPECT_EQ(c.clip, "wood");
    EXPECT_EQ(c.develop, "quick");
    EXPECT_EQ(c.font, "Kalam-Regular");
    EXPECT_EQ(c.festival, "auto");
    EXPECT_EQ(c.peek, "ctrlopt");
    EXPECT_DOUBLE_EQ(c.thickness, 2.2);
    EXPECT_DOUBLE_EQ(c.sag, 0.06);
    EXPECT_DOUBLE_EQ(c.breezeStrength, 0.5);
    EXPECT_DOUBLE_EQ(c.volume, 0.6);
    EXPECT_TRUE(c.breeze);
    EXPECT_FALSE(c.onThisDay);
    EXPECT_TRUE(c.birthdays);
    EXPECT_TRUE(c.sounds);
    EXPECT_DOUBLE_EQ(c.cardWidth(), 144);
    EXPECT_DOUBLE_EQ(c.developSeconds(), 25);
    // This count has to change along with the set of registered defaults.
    EXPECT_EQ(defaultSettings().size(), 18);
}

TEST_F(ConfigLoad, DerivedTables)
{
    struct Case
    {
        const char* size;
        double width;
        const char* develop;
        double seconds;
    };
    // size and develop don't affect each other; a row just tests one of each. An unknown or empty
    // size gives the medium width, but an unknown or empty develop gives the 150 s of natural, not
    // the 25 s of the default.
    for (const Case& k :
         {Case{"small", 116, "off", 0}, Case{"medium", 144, "quick", 25}, Case{"large", 176, "natural", 150},
          Case{"huge", 144, "slow", 150}, Case{"", 144, "", 150}}) {
        store.setValue("size", QString::fromLatin1(k.size));
        store.setValue("develop", QString::fromLatin1(k.develop));
        const Config c = Config::load(store);
        EXPECT_DOUBLE_EQ(c.cardWidth(), k.width) << k.size;
        EXPECT_DOUBLE_EQ(c.developSeconds(), k.seconds) << k.develop;
    }
}

TEST_F(ConfigLoad, FontNamesAreNormalised)
{
    for (const char* kept : {"Kalam-Regular", "PatrickHand-Regular", "Caveat-Regular", "Noteworthy-Light",
                             "BradleyHandITCTT-Bold"}) {
        store.setValue("font", QString::fromLatin1(kept));
        EXPECT_EQ(Config::load(store).font, QLatin1String(kept));
    }
    // Names must match exactly: other capitals or a missing -Regular are enough to get the default
    // font.
    for (const char* replaced : {"Comic Sans", "kalam-regular", "", "Kalam"}) {
        store.setValue("font", QString::fromLatin1(replaced));
        EXPECT_EQ(Config::load(store).font, "Kalam-Regular") << replaced;
    }
}

// Values a person might type into the file by hand, each read through the settings table. A
// value the program cannot use reads as the key's default (or, for the few keys whose unknown
// values already mean something, as that meaning); a usable one is kept even past the slider.
TEST(ConfigHandEdits, BadValuesReadAsDefaultsAndGoodOnesAreKept)
{
    struct Case
    {
        const char* key;
        const char* typed;
        QVariant reads;
    };
    // Being a number isn't enough: 1e308 is finite but outside the range of sag, and 1.5 is no tab
    // index. disco, slow and easter are the keys with a meaning for unknown values; they don't
    // read as the defaults sunset, quick and auto.
    const Case cases[] = {
        {"sag", "nan", 0.06},
        {"sag", "inf", 0.06},
        {"sag", "-inf", 0.06},
        {"sag", "1e308", 0.06},
        {"sag", "-0.5", 0.06},
        {"sag", "0.15", 0.15},
        {"thickness", "-5", 2.2},
        {"thickness", "9", 9.0}, // heavier than the slider offers, but drawable
        {"thickness", "thick", 2.2},
        {"thickness", "", 2.2},
        {"volume", "-3", 0.6},
        {"volume", "1.5", 0.6},
        {"volume", "0", 0.0},
        {"breezeStrength", "NaN", 0.5},
        {"lat", "91", QVariant()},
        {"lat", "51.5", 51.5},
        {"settingsTab", "2", 2},
        {"settingsTab", "7", 0},
        {"settingsTab", "1.5", 0},
        {"settingsTab", "-1", 0},
        {"breeze", "sometimes", true},
        {"breeze", "false", false},
        {"sounds", "", true},
        {"stringColor", "purple", QStringLiteral("twine")},
        {"stringColor", "", QStringLiteral("twine")},
        {"stringColor", "gold", QStringLiteral("gold")},
        {"peek", "hyper", QStringLiteral("ctrlopt")},
        {"frame", "Polaroid", QStringLiteral("polaroid")},
        {"clip", "mint", QStringLiteral("mint")},
        {"font", "Comic Sans", QStringLiteral("Kalam-Regular")},
        {"lights", "disco", QStringLiteral("off")},     // an unknown choice of lights shows none
        {"develop", "slow", QStringLiteral("natural")}, // and an unknown speed is the slow one
        {"festival", "easter", QStringLiteral("off")},
        {"lights", "always", QStringLiteral("always")},
    };
    for (const Case& k : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath("Strandel.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written as raw text rather than with setValue, so that it goes through the parser.
        // Closing the file puts it on disk before the store opens it.
        file.write(QByteArray("[General]\n") + k.key + "=" + k.typed + "\n");
        file.close();
        Defaults store(file.fileName());
        store.registerDefaults(defaultSettings());
        const Setting* entry = findSetting(QString::fromLatin1(k.key));
        ASSERT_NE(entry, nullptr) << k.key;
        const QVariant got = readSetting(store, entry->key);
        // The expected type picks the comparison. Doubles get a rounding tolerance; the rest
        // compare as variants, including the invalid one for lat=91, a key with no default to fall
        // back on.
        if (k.reads.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(got.toDouble(), k.reads.toDouble()) << k.key << "=" << k.typed;
        else
            EXPECT_EQ(got, k.reads) << k.key << "=" << k.typed;
        if (got.isValid()) {
            EXPECT_TRUE(entry->accepts(got)) << k.key << "=" << k.typed;
        }
    }
}

TEST(ConfigHandEdits, NothingTypedIntoTheFileMakesTheSnapshotUnusable)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("Strandel.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nsag=nan\nthickness=-inf\nvolume=1e308\nbreezeStrength=-1\nsize=huge\n");
    file.close();
    Defaults store(file.fileName());
    store.registerDefaults(defaultSettings());
    // Here the bad values sit together in one file and pass through Config::load, while the test
    // above reads one key at a time.
    const Config c = Config::load(store);
    for (double v : {c.sag, c.thickness, c.volume, c.breezeStrength})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(c.thickness, 0);
    EXPECT_GE(c.sag, 0);
    EXPECT_DOUBLE_EQ(c.cardWidth(), 144);
}

TEST(SettingsTable, EveryKeyIsNamedOnceAndEveryDefaultIsAcceptable)
{
    QStringList seen;
    for (const Setting& s : settingsTable) {
        // Comparing addresses shows that looking up a key lands on this very entry, so an entry
        // put in the wrong place is caught here.
        EXPECT_EQ(&setting(s.key), &s) << s.keyName().toStdString() << " is out of order";
        EXPECT_FALSE(seen.contains(s.keyName())) << s.keyName().toStdString();
        seen << s.keyName();
        if (s.defaultValue().isValid()) {
            EXPECT_TRUE(s.accepts(s.defaultValue())) << s.keyName().toStdString();
        }
        // The accepted range must contain the slider's, or the slider could offer a value that
        // isn't accepted. It may be wider: a thickness of 9 is past the slider and still kept.
        if (s.type == SettingType::Real && s.registered) {
            EXPECT_LE(s.low, s.sliderLow) << s.keyName().toStdString();
            EXPECT_GE(s.high, s.sliderHigh) << s.keyName().toStdString();
        }
        // unknownAs is what an unrecognised text reads as, such as off for lights, so it must be
        // an accepted value itself.
        if (!s.unknownAs.empty()) {
            EXPECT_TRUE(s.accepts(QString::fromLatin1(s.unknownAs.data())));
        }
    }
}

TEST_F(ConfigLoad, OnThisDayIsAlwaysOffInTheSnapshot)
{
    EXPECT_FALSE(Config::load(store).onThisDay);
    // A stored true has no effect on the snapshot.
    store.setValue("onThisDay", true);
    EXPECT_FALSE(Config::load(store).onThisDay);
    store.setValue("onThisDay", false);
    EXPECT_FALSE(Config::load(store).onThisDay);
}

TEST_F(ConfigLoad, MistypedSettingsFallBackToTheirDefaults)
{
    store.setValue("thickness", QStringLiteral("thick"));
    store.setValue("sounds", QStringLiteral("loud"));
    // A list isn't text at all, so it reads as the default sunset, whereas an unknown text such as
    // disco reads as off.
    store.setValue("lights", QVariantList{1, 2});
    const Config c = Config::load(store);
    EXPECT_DOUBLE_EQ(c.thickness, 2.2);
    EXPECT_TRUE(c.sounds);
    EXPECT_EQ(c.lights, "sunset");
}

} // namespace
