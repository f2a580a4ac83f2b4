#pragma once

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

/// The program's two sounds, the snap of a clip and the rustle of paper, synthesised once at start-up
/// and played through the default audio output. Everything here runs on the main thread.
///
/// The audio output (Qt Multimedia and the sound server's client, a score of libraries) is a
/// module of the program's own ("strandel-audio.so"), loaded after the first frame
/// (`prepareOutput`) or by the first sound, whichever comes first: with sounds off it is never
/// mapped.
namespace Sound {

/// How a clip's samples are laid out: 16-bit signed little-endian, interleaved.
struct PcmFormat
{
    int sampleRate = 0;
    int channelCount = 0;
    int bytesPerFrame() const { return 2 * channelCount; }
};

/// A sound ready to play: its PCM data and their format, read once from WAV bytes. Each play reads
/// the same (shared) data through its own stream, so a sound may overlap itself.
struct SoundClip
{
    PcmFormat format;
    QByteArray pcm;

    /// Reads 16-bit PCM WAV bytes; nothing when they are anything else.
    static std::optional<SoundClip> fromWav(const QByteArray& wav);
};

/// Synthesises the snap and the three rustles (seeds 1, 2, 3). Called once at start-up; until then
/// every call below plays nothing.
void load();
/// Loads the audio output on a worker thread, when sounds are on, so that the first sound does
/// not wait for it; called once the first frame is on the screen, which it would have delayed.
void prepareOutput();
/// Forgets the loaded sounds; sounds already playing finish.
void unload();

/// The loaded snap, or null before `load()`.
const SoundClip* snapSound();
/// The loaded rustles, in seed order; empty before `load()`.
const std::vector<SoundClip>& rustles();

/// Plays `s` at volume `v` × the `volume` setting, unless the `sounds` setting is off or `s` is null.
void play(const SoundClip* s, double v);
/// The snap of a clip closing, at volume factor `v`.
void snap(double v);
/// One of the rustles, picked at random, at half the volume factor `v`.
void rustle(double v);

/// Where sounds go: a clip and its player volume (`v` × the `volume` setting, before any clamping).
using Player = std::function<void(const SoundClip& clip, float volume)>;
/// Replaces the audio output (tests listen here); an empty player restores the default output, which
/// stays silent when there is no audio device.
void setPlayer(Player player);
/// How many sounds the default output is playing right now.
int playing();

} // namespace Sound
