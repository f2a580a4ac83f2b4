/*
 * Runs one look as a relay between the main thread and a one-thread pool: run checks the day and
 * asks for access, answered stores the day and starts the search, and done clears the flag. Each
 * worker step posts its result back with a queued call, so the string and the store are changed on
 * the job's own thread.
 */
#include "app/on_this_day_job.h"

#include "app/on_this_day.h"
#include "interaction/hanging.h"
#include "interaction/string_host.h"
#include "store/defaults.h"
#include "store/photo_library.h"
#include "store/settings_table.h"

#include <QImage>
#include <QRandomGenerator>

#include <optional>

OnThisDayJob::OnThisDayJob(PhotoLibrary& library, StringHost& host, Defaults& store,
                           std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), library_(library), host_(host), store_(store), now_(std::move(now))
{
    pool_.setMaxThreadCount(1);
}

OnThisDayJob::~OnThisDayJob()
{
    pool_.waitForDone();
}

void OnThisDayJob::run(bool enabled)
{
    if (running_) return;
    const QDateTime now = now_();
    if (!OnThisDay::due(enabled, readText(store_, Key::otdDay), now)) return;
    // Stays set across both pool tasks until done, so a second call can't start an overlapping
    // search before the day is stored.
    running_ = true;
    pool_.start([this, now] {
        const bool granted = library_.accessible();
        QMetaObject::invokeMethod(
            this, [this, granted, now] { answered(granted, now); }, Qt::QueuedConnection);
    });
}

void OnThisDayJob::answered(bool granted, const QDateTime& now)
{
    if (!granted) {
        done(); // nothing stored: the next look asks again
        return;
    }
    // The key comes from the time captured in run, so a run that starts at 23:59 and is answered
    // after midnight still counts for the day it was started.
    store_.setValue(keyName(Key::otdDay), OnThisDay::dayOf(now));
    // Yesterday's photo goes now, even when no new one is found.
    Hanging::removeOnThisDay(host_.state());
    pool_.start([this, now] {
        std::optional<OnThisDay::Pick> pick =
            OnThisDay::pickOnThisDay(library_, now, *QRandomGenerator::global());
        std::optional<QImage> image;
        if (pick) image = library_.image(pick->photo, OnThisDay::imageSize);
        QMetaObject::invokeMethod(
            this,
            [this, pick = std::move(pick), image = std::move(image)] {
                // A picture that can't be read ends the day's run quietly; the day still counts.
                if (pick && image) Hanging::addOnThisDay(host_, *image, pick->photo.taken, pick->years);
                done();
            },
            Qt::QueuedConnection);
    });
}

void OnThisDayJob::done()
{
    running_ = false;
    emit finished();
}
