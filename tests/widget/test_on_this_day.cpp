// The photo of the day, run with its switch on: it comes once a day from 06:00, takes down
// yesterday's, pushes off one sample, and is read from the library off the main thread.
#include "string_fixture.h"
#include "support/app_fixture.h"
#include "support/fake_photo_library.h"

#include "app/on_this_day.h"
#include "app/on_this_day_job.h"
#include "store/settings_table.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Runs the job against a fake library and a clock set by hand. The job asks for the time through a
// callback that reads now, so a test moves to another day by changing that field, without building
// a new job.
class PhotoOfTheDay : public PhotoStringFixture
{
protected:
    FakePhotoLibrary library;
    QDateTime now = QDateTime(QDate(2026, 6, 15), QTime(9, 0));
    std::unique_ptr<OnThisDayJob> job;

    void SetUp() override
    {
        // The base comes first, because the view and the store handed to the job are dereferenced
        // right after.
        PhotoStringFixture::SetUp();
        job = std::make_unique<OnThisDayJob>(library, *view, *store.store, [this] { return now; });
    }
    void TearDown() override
    {
        // The job was built on the base fixture's view and store, so it goes before the base
        // cleans up.
        job.reset();
        PhotoStringFixture::TearDown();
    }

    /// Runs the job switched on and waits for it to end; false when it did not go ahead.
    bool runOnce()
    {
        // The spy has to listen before run(), or an early finish would be missed.
        QSignalSpy finished(job.get(), &OnThisDayJob::finished);
        job->run(true);
        // A job that declines is not running when run() returns. Leaving here avoids waiting five
        // seconds for a signal that will not come.
        if (!job->running()) return false;
        EXPECT_TRUE(finished.wait(5000));
        return true;
    }

    // A day that was never stored reads as an empty string.
    QString otdDay() const { return store.store->value(QStringLiteral("otdDay")).toString(); }

    // The pointers lead into the view's own photos and are good only until the photo is taken
    // down, so callers copy what they need across a later run.
    std::vector<const Photo*> ofTheDay() const
    {
        std::vector<const Photo*> found;
        for (const auto& ph : view->state().photos)
            if (ph->r.onThisDay) found.push_back(ph.get());
        return found;
    }

    // The one number serves as both the place on the string and the number in the file name.
    PhotoRecord sample(int at)
    {
        PhotoRecord r;
        r.at = at;
        r.sample = true;
        r.file = QStringLiteral("/resources/Samples/sample-%1.jpg").arg(at);
        return r;
    }
};

TEST_F(PhotoOfTheDay, ComesFromSixOClockAndOnlyOnceADay)
{
    library.add(QStringLiteral("a.jpg"), QDateTime(QDate(2025, 6, 15), QTime(17, 0)));
    // One minute short of the limit. Together with the 6:00 run below this shows that six o'clock
    // itself counts.
    now = QDateTime(QDate(2026, 6, 15), QTime(5, 59));
    EXPECT_FALSE(runOnce());
    EXPECT_EQ(library.asked, 0) << "nothing is asked before six";
    EXPECT_TRUE(otdDay().isEmpty());

    now = QDateTime(QDate(2026, 6, 15), QTime(6, 0));
    ASSERT_TRUE(runOnce());
    EXPECT_EQ(otdDay(), "2026-06-15");
    ASSERT_EQ(ofTheDay().size(), 1u);
    const PhotoRecord& r = ofTheDay()[0]->r;
    EXPECT_EQ(r.caption, "15 Jun 25");
    EXPECT_EQ(r.note, "On this day, one year ago.");
    ASSERT_TRUE(r.date.has_value());
    EXPECT_EQ(fromReferenceSeconds(*r.date), QDateTime(QDate(2025, 6, 15), QTime(17, 0)));
    EXPECT_FALSE(r.isSample());
    // Saved with the rest, and greeted with the clip's snap.
    const std::vector<PhotoRecord> saved = Library::load();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].onThisDay);
    EXPECT_EQ(snaps(), 1);

    // The count staying put proves that the stored day stops the job before it queries the
    // library, not after.
    const int asked = library.asked;
    now = now.addSecs(OnThisDay::intervalSeconds);
    EXPECT_FALSE(runOnce()) << "a second look the same day does nothing";
    EXPECT_EQ(library.asked, asked);
    EXPECT_EQ(ofTheDay().size(), 1u);
}

TEST_F(PhotoOfTheDay, TheNextDayTakesYesterdaysDownEvenWhenItFindsNoNewOne)
{
    library.add(QStringLiteral("a.jpg"), QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(ofTheDay().size(), 1u);
    EXPECT_EQ(ofTheDay()[0]->r.note, "On this day, 2 years ago.");
    // A copy, since the record holding the name disappears with the photo in the next run.
    const QString stored = ofTheDay()[0]->r.file;
    EXPECT_TRUE(QFile::exists(photoURL(stored)));

    // The only picture was taken on 15 June, so the 16th matches nothing. The run still goes
    // ahead, because taking down the old photo and storing the day do not depend on a find.
    now = now.addDays(1);
    ASSERT_TRUE(runOnce());
    EXPECT_EQ(otdDay(), "2026-06-16");
    EXPECT_TRUE(ofTheDay().empty());
    EXPECT_TRUE(view->state().photos.empty());
    EXPECT_FALSE(QFile::exists(photoURL(stored))) << "its stored copy goes with it";
    EXPECT_TRUE(Library::load().empty());
}

TEST_F(PhotoOfTheDay, APhotoKeptOnTheStringStaysTheNextDay)
{
    library.add(QStringLiteral("a.jpg"), QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(ofTheDay().size(), 1u);
    Photo& kept = view->state().photos.back();
    // Built at the card's centre, so the menu is the one for this photo; the action is then found
    // by its visible text.
    auto menu = view->menu().build(PhotoList::cardCenter(view->state().rope, kept));
    ASSERT_NE(menu, nullptr);
    QAction* keep = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Keep on String") keep = a;
    ASSERT_NE(keep, nullptr);
    keep->trigger();
    now = now.addDays(1);
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(view->state().photos.size(), 1u);
    // The cleared mark is what spares the photo: the next day's run takes down only what is still
    // marked as the photo of the day.
    EXPECT_FALSE(view->state().photos.back().r.onThisDay);
}

TEST_F(PhotoOfTheDay, ASlowLibraryNeverHoldsUpTheString)
{
    library.add(QStringLiteral("a.jpg"), QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    // Starts with nothing to acquire, so the library's answer is held back until release() below.
    QSemaphore slow;
    library.hold = &slow;
    QSignalSpy finished(job.get(), &OnThisDayJob::finished);
    job->run(true); // returns while the library has not answered
    EXPECT_TRUE(job->running());
    // The main thread goes on meanwhile: its timers fire and the string takes its frames.
    bool timerFired = false;
    // A zero timer fires only when the event loop gets its turn, which a blocking job would
    // prevent.
    QTimer::singleShot(0, [&] { timerFired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired; }, 1000));
    view->tick(60);
    job->run(true); // a second look while the first is under way does nothing
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(view->state().photos.empty());
    slow.release();
    ASSERT_TRUE(finished.wait(5000));
    // A single signal shows that the second run() was dropped, neither queued nor started over.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(ofTheDay().size(), 1u);
}

TEST_F(PhotoOfTheDay, WithoutAccessNothingIsStoredSoTheNextLookTriesAgain)
{
    library.add(QStringLiteral("a.jpg"), QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    // The run starts and ends normally but leaves the day unset. Otherwise the once-a-day rule
    // would block the second run, made at the same hour with access granted.
    library.granted = false;
    ASSERT_TRUE(runOnce());
    EXPECT_TRUE(otdDay().isEmpty());
    EXPECT_TRUE(view->state().photos.empty());
    library.granted = true;
    ASSERT_TRUE(runOnce());
    EXPECT_EQ(ofTheDay().size(), 1u);
}

TEST_F(PhotoOfTheDay, APictureThatCannotBeReadStillCountsTheDay)
{
    library.add(QStringLiteral("a.jpg"), QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    // Unlike missing access, an unreadable picture uses up the day, so it is not tried again at
    // each later look.
    library.readable = false;
    ASSERT_TRUE(runOnce());
    EXPECT_EQ(otdDay(), "2026-06-15");
    EXPECT_TRUE(view->state().photos.empty());
}

TEST_F(PhotoOfTheDay, ArrivingTakesDownExactlyTheFirstSampleAndNeedsNoRoom)
{
    hangRecord(sample(12));
    hangRecord(sample(22));
    hangRecord(sample(31));
    // Kept as an id because the photo itself is gone after the call.
    const PhotoId first = view->state().photos.begin()->get()->id();
    // Calls the hanging step directly, without the job. Three samples less one plus the new photo
    // leaves three photos, two of them samples.
    ASSERT_TRUE(Hanging::addOnThisDay(*view, QImage(QSize(200, 150), QImage::Format_RGB32), std::nullopt, 3));
    ASSERT_EQ(view->state().photos.size(), 3u);
    int samples = 0;
    for (const auto& ph : view->state().photos) {
        EXPECT_NE(ph->id(), first);
        samples += ph->r.isSample();
    }
    EXPECT_EQ(samples, 2);
    const PhotoRecord& r = view->state().photos.back().r;
    EXPECT_TRUE(r.onThisDay);
    EXPECT_TRUE(r.caption.isEmpty()) << "no date, no caption";
    EXPECT_EQ(r.note, "On this day, 3 years ago.");

    // Twelve photos of the user's own fill the string for them, not for the photo of the day.
    for (int i = 0; i < 12; ++i) {
        PhotoRecord own;
        // Places run from 2 to 46 in steps of four.
        own.at = 2 + 4 * i;
        hangRecord(own);
    }
    EXPECT_TRUE(Hanging::addOnThisDay(*view, QImage(QSize(200, 150), QImage::Format_RGB32),
                                      QDateTime(QDate(2019, 7, 4), QTime(8, 0)), 1));
    // The caption is made from the date alone, with no leading zero on the day and a two-digit
    // year.
    EXPECT_EQ(view->state().photos.back().r.caption, "4 Jul 19");
}

// The application keeps the job switched off: a look finds the switch off and asks nothing.
class DormantPhotoOfTheDay : public AppFixture
{
};

TEST_F(DormantPhotoOfTheDay, TheJobStaysOffWhateverIsStored)
{
    EXPECT_FALSE(onThisDayReady);
    EXPECT_TRUE(app->onThisDayTimer().isActive());
    // The setting is in seconds, while QTimer counts in milliseconds.
    EXPECT_EQ(app->onThisDayTimer().interval(), OnThisDay::intervalSeconds * 1000);
    store.set("onThisDay", true);
    // Nine o'clock with the setting stored as on, so neither the hour nor the user's choice
    // explains why nothing happens.
    desktop.wallClock = QDateTime(QDate(2026, 6, 15), QTime(9, 0));
    app->onThisDay();
    // Gives the event loop time, so a job started by mistake could show its effect before the
    // checks.
    QTest::qWait(50);
    EXPECT_FALSE(store.store->value(QStringLiteral("otdDay")).isValid());
    EXPECT_TRUE(app->view->state().photos.empty());
}

} // namespace
