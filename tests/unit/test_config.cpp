#include "store/config.h"
#include "store/defaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    for (const char* replaced : {"Comic Sans", "kalam-regular", "", "Kalam"}) {
        store.setValue("font", QString::fromLatin1(replaced));
        EXPECT_EQ(Config::load(store).font, "Kalam-Regular") << replaced;
    }
}

TEST_F(ConfigLoad, UnknownTextStaysAndRealsAreNotClamped)
{
    store.setValue("stringColor", QStringLiteral("purple"));
    store.setValue("thickness", 9);
    store.setValue("peek", QStringLiteral("hyper"));
    const Config c = Config::load(store);
    EXPECT_EQ(c.stringColor, "purple");
    EXPECT_EQ(c.peek, "hyper");
    EXPECT_DOUBLE_EQ(c.thickness, 9);
}

TEST_F(ConfigLoad, OnThisDayIsAlwaysOffInTheSnapshot)
{
    EXPECT_FALSE(Config::load(store).onThisDay);
    store.setValue("onThisDay", true);
    EXPECT_FALSE(Config::load(store).onThisDay);
    store.setValue("onThisDay", false);
    EXPECT_FALSE(Config::load(store).onThisDay);
}

TEST_F(ConfigLoad, MistypedSettingsFallBackToTheirDefaults)
{
    store.setValue("thickness", QStringLiteral("thick"));
    store.setValue("sounds", QStringLiteral("loud"));
    store.setValue("lights", QVariantList{1, 2});
    const Config c = Config::load(store);
    EXPECT_DOUBLE_EQ(c.thickness, 2.2);
    EXPECT_TRUE(c.sounds);
    EXPECT_EQ(c.lights, "sunset");
}

} // namespace
