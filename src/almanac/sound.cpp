/*
 * Turns synthesised samples into WAV bytes, parses those back into clips kept in file-level
 * variables, and sends play requests either to a replacement player or to a function found by name
 * in the audio module. `load` fills the clips; `snap` and `rustle` each pick one and go through
 * `play`, which applies the settings. The clips and the player have no lock, so the worker job in
 * `prepareOutput` touches only the module lookup.
 */
#include "almanac/sound.h"

#include "almanac/sound_synth.h"
#include "store/config.h"
#include "store/resources.h"

#include <QRandomGenerator>
#include <QThreadPool>
#include <QtEndian>

namespace Sound {

namespace {

std::optional<SoundClip> snapClip;
std::vector<SoundClip> rustleClips;
Player player;

// No bounds check here: the caller must know that four bytes exist at `at`, which need not be
// aligned.
quint32 le32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

const QString outputModule = QStringLiteral("strandel-audio.so");

// The default output, in the audio module; with no audio device it plays nothing and never waits.
// Its stream shares the clip's bytes, so a clip may be forgotten while it plays.
void speak(const SoundClip& clip, float volume)
{
    using Speak = void (*)(const QByteArray* pcm, int sampleRate, int channelCount, float volume);
    // Looked up at the first sound to get here and kept for the run, a null result included.
    static const auto output = reinterpret_cast<Speak>(moduleFunction(outputModule, "strandel_audio_play"));
    if (output) output(&clip.pcm, clip.format.sampleRate, clip.format.channelCount, volume);
}

} // namespace

std::optional<SoundClip> SoundClip::fromWav(const QByteArray& wav)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return std::nullopt;
    std::optional<PcmFormat> format;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype size = le32(wav, at + 4);
        const qsizetype body = at + 8;
        // The loop condition keeps `body` within the data, so the subtraction can't go negative; a
        // chunk claiming more than what is left rejects everything.
        if (size > wav.size() - body) return std::nullopt;
        if (id == "fmt ") {
            // The size test comes first because the last field read ends at byte 16 of the chunk.
            if (size < 16 || le16(wav, body) != 1 || le16(wav, body + 14) != 16)
                return std::nullopt; // only 16-bit linear PCM
            const int channels = le16(wav, body + 2);
            const auto rate = static_cast<int>(le32(wav, body + 4));
            if (channels < 1 || rate < 1) return std::nullopt;
            format = PcmFormat{rate, channels};
        } else if (id == "data") {
            // The frame size comes from the format, so "fmt " has to precede "data".
            if (!format) return std::nullopt;
            const qsizetype frame = format->bytesPerFrame();
            // Drops a trailing partial frame: 10 bytes of stereo, at 4 a frame, leave 8.
            const qsizetype usable = size - size % frame;
            if (usable == 0) return std::nullopt;
            return SoundClip{*format, wav.mid(body, usable)};
        }
        at = body + size + size % 2; // chunks are padded to an even length
    }
    return std::nullopt;
}

void load()
{
    snapClip = SoundClip::fromWav(wav(snapSamples()));
    rustleClips.clear();
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        if (auto clip = SoundClip::fromWav(wav(rustleSamples(seed)))) rustleClips.push_back(std::move(*clip));
    }
}

void prepareOutput()
{
    // The setting is read on the calling thread; the job wants only the loading, so the pointer is
    // dropped.
    if (cfg().sounds)
        QThreadPool::globalInstance()->start([] { moduleFunction(outputModule, "strandel_audio_play"); });
}

void unload()
{
    snapClip.reset();
    rustleClips.clear();
}

const SoundClip* snapSound()
{
    // Points into `snapClip`, so it must not be kept across `load` or `unload`.
    return snapClip ? &*snapClip : nullptr;
}

const std::vector<SoundClip>& rustles()
{
    return rustleClips;
}

void play(const SoundClip* s, double v)
{
    if (!s || !cfg().sounds) return;
    const auto volume = static_cast<float>(v * cfg().volume);
    if (player)
        player(*s, volume);
    else
        speak(*s, volume);
}

void snap(double v)
{
    play(snapSound(), v);
}

void rustle(double v)
{
    // With no clips there is no valid index to draw.
    if (rustleClips.empty()) return;
    const auto pick = QRandomGenerator::global()->bounded(static_cast<quint32>(rustleClips.size()));
    play(&rustleClips[pick], v * 0.5);
}

void setPlayer(Player p)
{
    player = std::move(p);
}

int playing()
{
    // Asked of the module only once it is loaded: a program that played nothing plays nothing.
    using Playing = int (*)();
    static Playing count = nullptr;
    // Until the lookup succeeds each call tries again; after that the pointer is reused.
    if (!count && moduleLoaded(outputModule))
        count = reinterpret_cast<Playing>(moduleFunction(outputModule, "strandel_audio_playing"));
    return count ? count() : 0;
}

} // namespace Sound
