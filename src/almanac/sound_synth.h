#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

/// The program ships no sound files: the clip's snap and the paper's rustle are synthesised here, once,
/// as single-precision samples at 44 100 per second, and written out as 16-bit mono WAV data.
namespace Sound {

inline constexpr int sampleRate = 44100;
inline constexpr int snapLength = 3969;    // 0.09 s
inline constexpr int rustleLength = 18522; // 0.42 s

/// A source of uniform numbers in -1 … 1, one per call.
using Noise = std::function<float()>;

/// The snap of a clip closing on a card: noise from the process's random generator, so every launch
/// sounds slightly different.
std::vector<float> snapSamples();
/// The same snap with its noise drawn from `noise` (one draw per sample).
std::vector<float> snapSamples(const Noise& noise);

/// A rustle of paper, fully determined by `seed`.
std::vector<float> rustleSamples(std::uint64_t seed);

/// One sample as a 16-bit value: full scale is ±32000, values beyond ±1 are clipped, the rest are
/// truncated toward zero.
std::int16_t pcm16(float sample);

/// A canonical 44-byte RIFF/WAVE header (PCM, one channel, 16 bits) followed by the samples.
QByteArray wav(const std::vector<float>& samples, int rate = sampleRate);

} // namespace Sound
