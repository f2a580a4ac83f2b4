#pragma once

#include <QDateTime>
#include <QObject>
#include <QThreadPool>

#include <functional>

class Defaults;
class PhotoLibrary;
class StringHost;

/// The daily run that brings the photo of the day (see on_this_day.h for its rules). The photo
/// library is read on a worker thread, never on the main one, so a huge Pictures folder never
/// holds up the string; every answer comes back to the main thread before it touches the
/// string, the records or the settings store. One run at a time: a call while one is under way
/// does nothing.
class OnThisDayJob : public QObject
{
    Q_OBJECT

public:
    OnThisDayJob(PhotoLibrary& library, StringHost& host, Defaults& store, std::function<QDateTime()> now,
                 QObject* parent = nullptr);
    /// Waits for a worker still reading the library: it must never outlive the job.
    ~OnThisDayJob() override;

    /// One look. Returns at once unless `enabled` (switched on and welcomed), today has no run
    /// yet and it is 06:00 or later. Otherwise, once the library answers: without access nothing
    /// is stored (a later look tries again); with access today is stored under `otdDay`,
    /// yesterday's photo comes down, and a photo of this day in an earlier year, if there is
    /// one, goes up.
    void run(bool enabled);
    bool running() const { return running_; }

signals:
    /// A run that went ahead has ended, with or without a new photo.
    void finished();

private:
    void answered(bool granted, const QDateTime& now);
    void done();

    PhotoLibrary& library_;
    StringHost& host_;
    Defaults& store_;
    std::function<QDateTime()> now_;
    QThreadPool pool_;
    bool running_ = false;
};
