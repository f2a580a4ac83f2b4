#include "almanac/sound.h"
#include "almanac/sound_synth.h"
#include "store/config.h"
#include "store/defaults.h"
#include "store/resources.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct Played
{
    const Sound::SoundClip* clip;
    float volume;
};

// Sounds go to a recorder instead of the speakers; the settings live in a store of the test's own.
class SoundPlayback : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<Defaults>(dir.filePath("Strandel.conf"));
        Defaults::setShared(store.get());
        setSettings(true, 0.5);
        Sound::setPlayer([this](const Sound::SoundClip& clip, float volume) {
            played.push_back({&clip, volume});
        });
        Sound::load();
    }

    void TearDown() override
    {
        Sound::setPlayer({});
        Sound::unload();
        Defaults::setShared(nullptr);
    }

    void setSettings(bool sounds, double volume)
    {
        store->setValue("sounds", sounds);
        store->setValue("volume", volume);
        reloadConfig();
    }

    bool isRustle(const Sound::SoundClip* clip) const
    {
        for (const Sound::SoundClip& r : Sound::rustles())
            if (clip == &r) return true;
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<Defaults> store;
    std::vector<Played> played;
};

} // namespace

TEST_F(SoundPlayback, LoadMakesTheSnapAndThreeRustlesInSeedOrder)
{
    ASSERT_NE(Sound::snapSound(), nullptr);
    EXPECT_EQ(Sound::snapSound()->pcm.size(), 2 * 3969);
    ASSERT_EQ(Sound::rustles().size(), 3u);
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const Sound::SoundClip& clip = Sound::rustles()[seed - 1];
        EXPECT_EQ(clip.pcm, Sound::wav(Sound::rustleSamples(seed)).mid(44)) << "seed " << seed;
        EXPECT_EQ(clip.format.sampleRate, 44100);
        EXPECT_EQ(clip.format.channelCount, 1);
    }
}

TEST_F(SoundPlayback, VolumeIsTheFactorTimesTheVolumeSetting)
{
    struct Case
    {
        const char* what;
        void (*call)();
        float volume;
        bool rustle;
    };
    const Case cases[] = {
        {"snap(1)", [] { Sound::snap(1); }, 0.5f, false},
        {"snap(0.8)", [] { Sound::snap(0.8); }, 0.4f, false},
        {"snap(0.5)", [] { Sound::snap(0.5); }, 0.25f, false},
        {"rustle(0.6)", [] { Sound::rustle(0.6); }, 0.15f, true},
        {"rustle(0.4)", [] { Sound::rustle(0.4); }, 0.1f, true},
        {"play(rustle 2, 1)", [] { Sound::play(&Sound::rustles()[1], 1); }, 0.5f, true},
    };
    for (const Case& c : cases) {
        played.clear();
        c.call();
        ASSERT_EQ(played.size(), 1u) << c.what;
        EXPECT_EQ(played[0].volume, c.volume) << c.what;
        if (c.rustle)
            EXPECT_TRUE(isRustle(played[0].clip)) << c.what;
        else
            EXPECT_EQ(played[0].clip, Sound::snapSound()) << c.what;
    }

    // The setting is read at each play.
    setSettings(true, 1.0);
    played.clear();
    Sound::rustle(0.6);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].volume, 0.3f);
}

TEST_F(SoundPlayback, NothingPlaysWithSoundsOffOrBeforeLoadOrWithoutASound)
{
    setSettings(false, 0.5);
    Sound::snap(1);
    Sound::rustle(1);
    Sound::play(Sound::snapSound(), 1);
    EXPECT_TRUE(played.empty());

    setSettings(true, 0.5);
    Sound::play(nullptr, 1);
    EXPECT_TRUE(played.empty());
    Sound::snap(1);
    EXPECT_EQ(played.size(), 1u) << "switching sounds back on takes effect on the next sound";

    played.clear();
    Sound::unload();
    Sound::snap(1);
    Sound::rustle(1);
    EXPECT_TRUE(played.empty());
}

TEST_F(SoundPlayback, RustlePicksEachVariantAboutEquallyOften)
{
    int counts[3] = {0, 0, 0};
    const int rounds = 600;
    for (int i = 0; i < rounds; ++i)
        Sound::rustle(1);
    ASSERT_EQ(played.size(), static_cast<std::size_t>(rounds));
    for (const Played& p : played) {
        ASSERT_TRUE(isRustle(p.clip));
        ++counts[p.clip - Sound::rustles().data()];
    }
    // 200 expected each; the band is about seven standard deviations wide on either side.
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(counts[k], 120) << "variant " << k;
        EXPECT_LT(counts[k], 280) << "variant " << k;
    }
}

TEST(SoundClip, ReadsOnlySixteenBitPcmWav)
{
    const QByteArray good = Sound::wav(std::vector<float>(100, 0.5f), 22050);
    const auto clip = Sound::SoundClip::fromWav(good);
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->format.sampleRate, 22050);
    EXPECT_EQ(clip->pcm, good.mid(44));

    auto edited = [&good](int at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const struct
    {
        const char* what;
        QByteArray bytes;
    } bad[] = {
        {"empty", QByteArray()},
        {"header only, cut short", good.left(30)},
        {"not RIFF", edited(0, "RIFX")},
        {"not WAVE", edited(8, "AVI ")},
        {"not linear PCM", edited(20, QByteArray("\x03\x00", 2))},
        {"8-bit samples", edited(34, QByteArray("\x08\x00", 2))},
        {"data longer than the file", good.left(good.size() - 10)},
        {"no samples", Sound::wav({})},
    };
    for (const auto& b : bad)
        EXPECT_FALSE(Sound::SoundClip::fromWav(b.bytes).has_value()) << b.what;
}

// The real output, on whatever this machine has. Without an audio device nothing may be started
// (and nothing may wait for one); with one, every stream must finish and be cleaned up.
TEST_F(SoundPlayback, DefaultOutputNeverBlocksAndCleansUp)
{
    Sound::setPlayer({});
    setSettings(true, 1.0);
    const bool noDevice = QMediaDevices::defaultAudioOutput().isNull();

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i) {
        Sound::snap(1);
        Sound::rustle(1);
    }
    EXPECT_LT(clock.elapsed(), 3000);
    if (noDevice) {
        EXPECT_EQ(Sound::playing(), 0);
    }

    // A stream is kept for its sound's length (0.42 s at most) plus a margin for the sound server's
    // latency; allow plenty more for a slow machine.
    while (Sound::playing() > 0 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(Sound::playing(), 0);
    EXPECT_TRUE(played.empty()) << "the recorder was replaced by the real output";
    EXPECT_TRUE(moduleLoaded(QStringLiteral("strandel-audio.so"))) << "the output is the audio module";
}

// The audio output is a module loaded by the first sound that plays, not before, and not for a
// sound the settings silence; which modules a process has loaded is only seen in a fresh one.
TEST_F(SoundPlayback, TheAudioOutputIsLoadedByTheFirstSound)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto outputLoaded = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/strandel-audio.so");
    };
    EXPECT_EXIT(
        {
            Sound::setPlayer({});
            setSettings(false, 1.0);
            Sound::snap(1);
            const bool whenSilenced = outputLoaded();
            setSettings(true, 1.0);
            const bool before = outputLoaded();
            Sound::snap(1);
            std::exit(!whenSilenced && !before && outputLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Made ready after the first frame, on a worker thread, unless sounds are off.
    EXPECT_EXIT(
        {
            setSettings(false, 1.0);
            Sound::prepareOutput();
            QThreadPool::globalInstance()->waitForDone();
            const bool whenSilenced = outputLoaded();
            setSettings(true, 1.0);
            Sound::prepareOutput();
            QThreadPool::globalInstance()->waitForDone();
            std::exit(!whenSilenced && outputLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
