/*
 * Checks WAV encoding and the rustle and snap sample generators on plain buffers, with nothing
 * played. The WAV tests hand known floats to the encoder and read header fields and samples back
 * at fixed byte offsets through small little-endian readers. The rustle tests compare seeds with
 * one another, then recompute the opening samples with a generator and filters written out in the
 * test. The snap tests use the built-in noise first, then an injected noise function, which makes
 * the result repeatable and comparable with a closed formula.
 */
#include "almanac/sound_synth.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The byte order is fixed by the conversion, so the result is the same on any host. `at` is a byte
// offset and is not checked here: the caller must know the array reaches that far.
quint32 u32At(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16At(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
qint16 s16At(const QByteArray& b, int at)
{
    return qFromLittleEndian<qint16>(b.constData() + at);
}

// Covers the half-open range from `from` up to but not including `to`; an empty range gives 0. A
// NaN would be passed over, because std::max keeps `m` when the comparison is false.
float maxAbs(const std::vector<float>& s, std::size_t from, std::size_t to)
{
    float m = 0;
    for (std::size_t i = from; i < to; ++i)
        m = std::max(m, std::abs(s[i]));
    return m;
}

} // namespace

TEST(SoundWav, HeaderDescribesSixteenBitMonoPcm)
{
    struct Case
    {
        std::size_t samples;
        int rate;
    };
    for (const Case c : {Case{3969, 44100}, Case{18522, 44100}, Case{10, 22050}, Case{0, 8000}}) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples at " << c.rate);
        const QByteArray w = Sound::wav(std::vector<float>(c.samples, 0.25f), c.rate);
        const auto n = static_cast<quint32>(c.samples);
        const auto rate = static_cast<quint32>(c.rate);
        // Must stop the test on failure, since the reads below index the array without a check.
        // 3969 samples give 44 + 7938 = 7982 bytes.
        ASSERT_EQ(w.size(), 44 + 2 * static_cast<qsizetype>(n));
        EXPECT_EQ(w.mid(0, 4), "RIFF");
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus two bytes a sample.
        EXPECT_EQ(u32At(w, 4), 36 + 2 * n);
        EXPECT_EQ(w.mid(8, 4), "WAVE");
        EXPECT_EQ(w.mid(12, 4), "fmt ");
        EXPECT_EQ(u32At(w, 16), 16u);
        EXPECT_EQ(u16At(w, 20), 1u); // linear PCM
        EXPECT_EQ(u16At(w, 22), 1u); // mono
        EXPECT_EQ(u32At(w, 24), rate);
        // Bytes per second: one channel of two bytes per sample, so 88200 at a rate of 44100.
        EXPECT_EQ(u32At(w, 28), 2 * rate);
        EXPECT_EQ(u16At(w, 32), 2u);
        EXPECT_EQ(u16At(w, 34), 16u);
        EXPECT_EQ(w.mid(36, 4), "data");
        EXPECT_EQ(u32At(w, 40), 2 * n);
        // 0.25 × 32000 = 8000. With no samples the loop does not run and only the header is
        // checked.
        for (quint32 i = 0; i < n; ++i)
            ASSERT_EQ(s16At(w, 44 + 2 * static_cast<int>(i)), 8000) << "sample " << i;
    }
}

TEST(SoundWav, SnapLengthFileIsEightKilobytesPlusHeader)
{
    const QByteArray w = Sound::wav(std::vector<float>(3969, 0.0f));
    EXPECT_EQ(w.size(), 7938 + 44);
    // Bytes 4 … 7 hold 7974, least significant first.
    EXPECT_EQ(static_cast<unsigned char>(w[4]), 7974 & 0xff);
    EXPECT_EQ(static_cast<unsigned char>(w[5]), 7974 >> 8);
    EXPECT_EQ(w[6], 0);
    EXPECT_EQ(w[7], 0);
    EXPECT_EQ(u32At(w, 24), 44100u); // the default rate
}

TEST(SoundWav, SamplesScaleToThirtyTwoThousandAndTruncateTowardZero)
{
    struct Case
    {
        float in;
        qint16 out;
    };
    // The factor is 32000, and the fraction is dropped rather than rounded: 0.99999 gives 31999.68
    // and so 31999, -0.0001 gives -3.2 and so -3. Values beyond ±1 end at ±32000, and NaN becomes
    // 0.
    const Case cases[] = {
        {1.5f, 32000},     {-1.5f, -32000},     {0.5f, 16000},  {-0.5f, -16000}, {1.0f, 32000},
        {-1.0f, -32000},   {0.0f, 0},           {-0.00001f, 0}, {0.00001f, 0},   {-0.00003f, 0},
        {0.99999f, 31999}, {-0.99999f, -31999}, {0.25f, 8000},  {-0.0001f, -3},  {1e9f, 32000},
        {-1e9f, -32000},   {std::nanf(""), 0},
    };
    std::vector<float> samples;
    for (const Case& c : cases)
        samples.push_back(c.in);
    const QByteArray w = Sound::wav(samples);
    // Each value goes both through the encoder and through the single-sample conversion, so the
    // two cannot drift apart.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(s16At(w, 44 + 2 * static_cast<int>(i)), cases[i].out) << "sample " << cases[i].in;
        EXPECT_EQ(Sound::pcm16(cases[i].in), cases[i].out) << "sample " << cases[i].in;
    }
}

TEST(SoundRustle, SameSeedSameSamplesDifferentSeedsDiffer)
{
    const std::vector<float> one = Sound::rustleSamples(1);
    ASSERT_EQ(one.size(), 18522u);
    EXPECT_EQ(Sound::rustleSamples(1), one);
    const std::vector<float> two = Sound::rustleSamples(2);
    const std::vector<float> three = Sound::rustleSamples(3);
    EXPECT_NE(one, two);
    EXPECT_NE(one, three);
    EXPECT_NE(two, three);
    // Their WAV bytes differ as well, not just below the 16-bit resolution.
    EXPECT_NE(Sound::wav(one), Sound::wav(two));
    EXPECT_NE(Sound::wav(two), Sound::wav(three));
}

TEST(SoundRustle, StartsAtZeroAndFadesOut)
{
    for (std::uint64_t seed : {1u, 2u, 3u, 0u}) {
        SCOPED_TRACE(seed);
        const std::vector<float> s = Sound::rustleSamples(seed);
        EXPECT_EQ(s.front(), 0.0f);
        // The window lies around the middle of the 18522 samples, where the sine envelope peaks
        // (sample 9261).
        const float body = maxAbs(s, 8000, 10000);
        const float tail = maxAbs(s, s.size() - 20, s.size());
        EXPECT_GT(body, 0.02f);
        EXPECT_LT(tail, 1e-4f);
        // The absolute limit alone would also pass for a rustle that is faint throughout, so the
        // tail is measured against the body too.
        EXPECT_LT(tail, body / 1000);
    }
}

// An independent evaluation of the rustle: the generator in 128-bit arithmetic reduced by hand,
// everything else in double precision. It must track the single-precision samples closely over a
// stretch that includes several crackles, which pins the generator, the order of the draws and
// every filter constant.
TEST(SoundRustle, MatchesStepByStepEvaluation)
{
    __extension__ typedef unsigned __int128 Wide;
    const std::uint64_t seed = 1;
    const Wide mul = 6364136223846793005ULL;
    const Wide inc = 1442695040888963407ULL;
    const Wide mod = static_cast<Wide>(1) << 64;
    // The seed goes through one generator step here, and each draw steps again before it yields a
    // number, so the first draw comes from the second state.
    Wide state = (seed * mul + inc) % mod;
    auto draw = [&] {
        state = (state * mul + inc) % mod;
        // Shifting the 64-bit state right by 40 leaves its top 24 bits; divided by 2^24 they give
        // a number from 0 up to, but not including, 1.
        const auto top24 = static_cast<std::uint32_t>(state >> 40) & 0xffffffu;
        return std::ldexp(static_cast<double>(top24), -24);
    };

    const std::vector<float> actual = Sound::rustleSamples(seed);
    const double pi = static_cast<double>(3.1415925f);
    double c = 0, xPrev = 0, h = 0, y = 0;
    int crackles = 0;
    const int steps = 3000;
    for (int i = 0; i < steps; ++i) {
        if (draw() < 0.012) {
            // The two draws need separate statements: inside one expression their order would be
            // unspecified. A step with a crackle takes four draws and one without takes two, so a
            // draw moved or added shifts every later number.
            const double a = draw();
            const double b = draw();
            c += (2 * a - 1) * (b + 0.4);
            ++crackles;
        }
        const double e = std::sin(i / 18522.0 * pi);
        const double n = draw();
        c *= 0.94;
        const double x = c + (2 * n - 1) * 0.18;
        // Needs the previous `x`, so `xPrev` may only be updated after this line.
        h = (h + x - xPrev) * 0.96;
        y += (h - y) * 0.5;
        xPrev = x;
        const double expected = y * std::pow(e, 1.5) * 0.9;
        // The tolerance shrinks with the envelope, which scales the filter's rounding error as
        // well. At sample 0 the envelope is 0 and only 1e-30 is allowed.
        ASSERT_NEAR(actual[static_cast<std::size_t>(i)], expected, 2e-5 * std::pow(e, 1.5) + 1e-30)
            << "sample " << i;
    }
    EXPECT_GE(crackles, 5) << "the stretch should include crackles";
}

TEST(SoundSnap, LengthAndSilentFirstSample)
{
    const std::vector<float> s = Sound::snapSamples();
    ASSERT_EQ(s.size(), 3969u);
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_GT(maxAbs(s, 0, s.size()), 0.1f);
    EXPECT_LE(maxAbs(s, 0, s.size()), 1.0f);
    // The noise comes from the process's random source: two snaps are never the same.
    EXPECT_NE(Sound::snapSamples(), s);
}

TEST(SoundSnap, InjectedNoiseIsDrawnOncePerSampleAndDeterminesTheSnap)
{
    int draws = 0;
    // Counts through a reference, so the total is right even if the callable is copied. It is read
    // before the second call, which would double it.
    auto constant = [&draws] {
        ++draws;
        return 0.5f;
    };
    const std::vector<float> a = Sound::snapSamples(constant);
    EXPECT_EQ(draws, 3969);
    EXPECT_EQ(Sound::snapSamples(constant), a);
    EXPECT_EQ(a.front(), 0.0f);
    EXPECT_NE(Sound::snapSamples([] { return -0.5f; }), a);

    // Against the formula evaluated in double precision, at points before, during and after the
    // fade-in and around the spring's second click (11 ms = sample 485).
    auto expected = [](int i, double u) {
        const double t = i / 44100.0;
        double v = 0.8 * u * std::exp(-900 * t) + 0.3 * std::sin(11623.893 * t) * std::exp(-70 * t) +
                   0.16 * std::sin(23247.785 * t + 0.3) * std::exp(-110 * t) +
                   0.22 * std::sin(4021.2383 * t) * std::exp(-50 * t);
        // 485 / 44100 falls just short of 0.011, so sample 486 is the first to carry the second
        // click.
        const double t2 = t - 0.011;
        if (t2 > 0)
            v += 0.45 * u * std::exp(-1300 * t2) + 0.2 * std::sin(16336.281 * t2) * std::exp(-160 * t2);
        // The fade-in reaches 1 at 0.5 ms, or 22.05 samples: sample 22 is still slightly reduced
        // and 23 is at full level.
        return std::min(2000 * t, 1.0) * v * 0.75;
    };
    for (int i : {1, 10, 22, 23, 100, 484, 485, 486, 500, 1000, 2000, 3968}) {
        // The 3700 Hz overtone's phase at t of 0.09 s is a few thousand radians: allow for the
        // single-precision time.
        EXPECT_NEAR(a[static_cast<std::size_t>(i)], expected(i, 0.5), 2e-4) << "sample " << i;
    }
}
