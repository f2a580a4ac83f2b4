#include "almanac/sound_synth.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace Sound {

namespace {

// Everything below is computed in single precision, one operation at a time in the order written, so a
// rustle's seed gives the same samples on every machine and in every build.

constexpr float rate = static_cast<float>(sampleRate);

// A 64-bit linear congruential generator: small, seedable, and the same everywhere.
class Lcg
{
public:
    explicit Lcg(std::uint64_t seed) : state_(seed * multiplier + increment) {}

    // 24 random bits as a number in 0 … 1.
    float next()
    {
        state_ = state_ * multiplier + increment;
        return static_cast<float>(state_ >> 40) / 16777216.0f;
    }

private:
    static constexpr std::uint64_t multiplier = 6364136223846793005ULL;
    static constexpr std::uint64_t increment = 1442695040888963407ULL;
    std::uint64_t state_;
};

template <typename T> void append(QByteArray& out, T value)
{
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

} // namespace

std::vector<float> snapSamples()
{
    return snapSamples([] { return static_cast<float>(QRandomGenerator::global()->bounded(2.0) - 1.0); });
}

std::vector<float> snapSamples(const Noise& noise)
{
    std::vector<float> out(snapLength);
    for (int i = 0; i < snapLength; ++i) {
        const float t = static_cast<float>(i) / rate;
        // One draw per sample, shared by both clicks.
        const float u = noise();
        float v = 0.8f * u * std::exp(-900.0f * t)                                  // the click's noise
                  + 0.3f * std::sin(11623.893f * t) * std::exp(-70.0f * t)          // a 1850 Hz ring
                  + 0.16f * std::sin(23247.785f * t + 0.3f) * std::exp(-110.0f * t) // its overtone
                  + 0.22f * std::sin(4021.2383f * t) * std::exp(-50.0f * t);        // a 640 Hz body
        // The spring's second click, 11 ms later, at 2600 Hz.
        const float t2 = t - 0.011f;
        if (t2 > 0.0f)
            v += 0.45f * u * std::exp(-1300.0f * t2) +
                 0.2f * std::sin(16336.281f * t2) * std::exp(-160.0f * t2);
        // A half-millisecond fade-in keeps the first sample at zero, so the snap starts without a pop.
        out[static_cast<std::size_t>(i)] = std::min(2000.0f * t, 1.0f) * v * 0.75f;
    }
    return out;
}

std::vector<float> rustleSamples(std::uint64_t seed)
{
    // The envelope's π is the single-precision one, rounded toward zero.
    constexpr float pi = 3.1415925f;
    constexpr float length = static_cast<float>(rustleLength);

    Lcg random(seed);
    std::vector<float> out(rustleLength);
    float crackle = 0, xPrev = 0, high = 0, y = 0;
    for (int i = 0; i < rustleLength; ++i) {
        // The draws happen in a fixed order (the crackle test, its two numbers, then the hiss) so a
        // seed always gives the same rustle.
        if (random.next() < 0.012f) {
            const float a = random.next();
            const float b = random.next();
            crackle += (2.0f * a - 1.0f) * (b + 0.4f);
        }
        const float envelope = std::sin(static_cast<float>(i) / length * pi);
        const float n = random.next();
        crackle = 0.94f * crackle;
        const float x = crackle + (2.0f * n - 1.0f) * 0.18f;
        high = (high + x - xPrev) * 0.96f; // drop the rumble
        y = y + (high - y) * 0.5f;         // and soften the hiss
        xPrev = x;
        out[static_cast<std::size_t>(i)] = y * std::pow(envelope, 1.5f) * 0.9f;
    }
    return out;
}

std::int16_t pcm16(float sample)
{
    if (std::isnan(sample)) return 0;
    if (sample >= 1.0f) return 32000;
    return static_cast<std::int16_t>(std::max(sample, -1.0f) * 32000.0f);
}

QByteArray wav(const std::vector<float>& samples, int rate)
{
    const auto dataBytes = static_cast<quint32>(2 * samples.size());
    const auto sampleRateU = static_cast<quint32>(rate);
    QByteArray out;
    out.reserve(44 + static_cast<qsizetype>(dataBytes));
    out.append("RIFF", 4);
    append<quint32>(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    append<quint32>(out, 16); // format block size
    append<quint16>(out, 1);  // linear PCM
    append<quint16>(out, 1);  // one channel
    append<quint32>(out, sampleRateU);
    append<quint32>(out, 2 * sampleRateU); // bytes per second
    append<quint16>(out, 2);               // bytes per frame
    append<quint16>(out, 16);              // bits per sample
    out.append("data", 4);
    append<quint32>(out, dataBytes);
    for (const float s : samples)
        append<qint16>(out, pcm16(s));
    return out;
}

} // namespace Sound
