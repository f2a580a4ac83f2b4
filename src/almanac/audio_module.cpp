// The audio output, a module of its own that the program loads with its first sound (see
// sound.h): Qt Multimedia and the sound server's client stay out of the program until then.

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

Q_LOGGING_CATEGORY(lcAudio, "strandel.almanac", QtWarningMsg)

int live = 0;

} // namespace

/// Plays the 16-bit PCM `pcm` (`channelCount` channels at `sampleRate`) at `volume` 0…1 on the
/// default output, in a stream of its own so that sounds overlap freely; its bytes are shared,
/// not copied. With no audio device nothing is created at all, so nothing can wait on one.
/// Main thread only.
extern "C" __attribute__((visibility("default"))) void
strandel_audio_play(const QByteArray* pcm, int sampleRate, int channelCount, float volume)
{
    auto* app = QCoreApplication::instance();
    if (!app || !pcm) return;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channelCount);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format)) return;
    auto* sink = new QAudioSink(device, format, app);
    ++live;
    QObject::connect(sink, &QObject::destroyed, [] { --live; });
    auto* source = new QBuffer(sink);
    source->setData(*pcm);
    source->open(QIODevice::ReadOnly);
    sink->setVolume(std::clamp(static_cast<double>(volume), 0.0, 1.0));
    sink->start(source);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        qCDebug(lcAudio) << "a sound could not start on" << device.description() << "error" << sink->error();
        sink->deleteLater();
        return;
    }
    // The sink goes idle as soon as it has handed the last bytes to the sound server, well before
    // they have been heard, and closing it then would cut the sound short. So it is kept for the
    // length of the sound plus a generous allowance for the server's latency.
    const qint64 ms = format.durationForBytes(static_cast<qint32>(pcm->size())) / 1000;
    QTimer::singleShot(std::chrono::milliseconds(ms + 1500), sink, [sink] {
        sink->stop();
        sink->deleteLater();
    });
    // A sound cut off by the end of the program is closed while the sound server is still there.
    QObject::connect(app, &QCoreApplication::aboutToQuit, sink, &QAudioSink::stop);
}

/// How many sounds are playing now.
extern "C" __attribute__((visibility("default"))) int strandel_audio_playing()
{
    return live;
}
