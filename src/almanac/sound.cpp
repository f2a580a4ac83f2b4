#include "almanac/sound.h"
#include "almanac/logging.h"

#include "almanac/sound_synth.h"
#include "store/config.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <chrono>

namespace Sound {

namespace {

std::optional<SoundClip> snapClip;
std::vector<SoundClip> rustleClips;
Player player;
int live = 0;

quint32 le32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The default output: a stream of its own for every play, so sounds overlap freely. With no audio
// device nothing is created at all, so nothing can wait on one.
void speak(const SoundClip& clip, float volume)
{
    auto* app = QCoreApplication::instance();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!app || device.isNull() || !device.isFormatSupported(clip.format)) return;
    auto* sink = new QAudioSink(device, clip.format, app);
    ++live;
    QObject::connect(sink, &QObject::destroyed, [] { --live; });
    auto* source = new QBuffer(sink);
    source->setData(clip.pcm); // shares the clip's bytes
    source->open(QIODevice::ReadOnly);
    sink->setVolume(std::clamp(static_cast<double>(volume), 0.0, 1.0));
    sink->start(source);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        qCDebug(lcAlmanac) << "a sound could not start on" << device.description() << "error"
                           << sink->error();
        sink->deleteLater();
        return;
    }
    // The sink goes idle as soon as it has handed the last bytes to the sound server, well before
    // they have been heard, and closing it then would cut the sound short. So it is kept for the
    // length of the sound plus a generous allowance for the server's latency.
    const qint64 ms = clip.format.durationForBytes(static_cast<qint32>(clip.pcm.size())) / 1000;
    QTimer::singleShot(std::chrono::milliseconds(ms + 1500), sink, [sink] {
        sink->stop();
        sink->deleteLater();
    });
    // A sound cut off by the end of the program is closed while the sound server is still there.
    QObject::connect(app, &QCoreApplication::aboutToQuit, sink, &QAudioSink::stop);
}

} // namespace

std::optional<SoundClip> SoundClip::fromWav(const QByteArray& wav)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return std::nullopt;
    std::optional<QAudioFormat> format;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype size = le32(wav, at + 4);
        const qsizetype body = at + 8;
        if (size > wav.size() - body) return std::nullopt;
        if (id == "fmt ") {
            if (size < 16 || le16(wav, body) != 1 || le16(wav, body + 14) != 16)
                return std::nullopt; // only 16-bit linear PCM
            const int channels = le16(wav, body + 2);
            const auto rate = static_cast<int>(le32(wav, body + 4));
            if (channels < 1 || rate < 1) return std::nullopt;
            format.emplace();
            format->setChannelCount(channels);
            format->setSampleRate(rate);
            format->setSampleFormat(QAudioFormat::Int16);
        } else if (id == "data") {
            if (!format) return std::nullopt;
            const qsizetype frame = format->bytesPerFrame();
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

void unload()
{
    snapClip.reset();
    rustleClips.clear();
}

const SoundClip* snapSound()
{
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
    return live;
}

} // namespace Sound
