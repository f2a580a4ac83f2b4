// What the string does with records it cannot show and saves that fail: nothing a person wrote is
// lost, and a failed save is retried and told once.

#include "stored_photos.h"
#include "string_fixture.h"

#include "interaction/hanging.h"
#include "store/image_import.h"
#include "store/records_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class RecordsKept : public PhotoStringFixture
{
};

TEST_F(RecordsKept, RecordsThatCannotBeShownStayInTheFile)
{
    const QString shown = storedPicture(Qt::darkGreen);
    ASSERT_FALSE(shown.isEmpty());
    PhotoRecord first = recordFor(shown, 20);
    PhotoRecord missing = recordFor(QStringLiteral("00000000-0000-0000-0000-000000000000.jpg"), 40);
    missing.caption = QStringLiteral("Grandma's garden");
    missing.note = QStringLiteral("Summer 1998");
    PhotoRecord sameId = recordFor(shown, 50);
    sameId.id = first.id;
    sameId.caption = QStringLiteral("the copy");
    std::vector<PhotoRecord> records{first, missing, sameId};
    // Thirteen of the user's own: the last one stays off the string.
    for (int i = 0; records.size() < 15; ++i)
        records.push_back(recordFor(shown, 5 + 4 * i));
    ASSERT_TRUE(Library::save(records));

    makeView();
    EXPECT_EQ(view->state().photos.size(), size_t(maxPhotos));
    EXPECT_EQ(view->state().unshown.size(), 3u);
    EXPECT_EQ(view->state().photos.roomLeft(), 0);

    // Any save writes them back: hung photos first, in hanging order, then the unshown ones.
    view->state().save();
    const std::vector<PhotoRecord> saved = Library::load();
    ASSERT_EQ(saved.size(), records.size());
    for (const PhotoRecord& r : records)
        EXPECT_NE(std::find(saved.begin(), saved.end(), r), saved.end()) << r.caption.toStdString();
}

TEST_F(RecordsKept, APictureNamedTwiceGoesOnlyWithItsLastRecord)
{
    const QString name = storedPicture(Qt::darkBlue);
    ASSERT_FALSE(name.isEmpty());
    ASSERT_TRUE(Library::save({recordFor(name, 20), recordFor(name, 60)}));
    makeView();
    ASSERT_EQ(view->state().photos.size(), 2u);
    const QString path = photoURL(name);

    Hanging::remove(view->state(), view->state().photos[0].id());
    EXPECT_TRUE(QFile::exists(path)) << "the other record still shows it";
    Hanging::remove(view->state(), view->state().photos[0].id());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(Library::load().empty());
}

TEST_F(RecordsKept, ScaleIsKeptWithinTheCardLimitsAtLoad)
{
    const QString name = storedPicture(Qt::darkRed);
    ASSERT_FALSE(name.isEmpty());
    struct Case
    {
        double stored;
        double shown;
    };
    const Case cases[] = {{1e6, largestScale}, {-1, smallestScale}, {0, smallestScale}, {1.25, 1.25}};
    std::vector<PhotoRecord> records;
    for (const Case& c : cases) {
        records.push_back(recordFor(name, 10 + 20 * int(records.size())));
        records.back().scale = c.stored;
    }
    ASSERT_TRUE(Library::save(records));
    makeView();
    ASSERT_EQ(view->state().photos.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(view->state().photos[i].r.scale, cases[i].shown) << "stored " << cases[i].stored;
    for (int i = 0; i < 600; ++i)
        view->step();
    for (const QPointF& p : view->state().rope.pts)
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && p.y() < 660);
}

TEST_F(RecordsKept, AFailedSaveIsToldOnceAndWrittenAtTheNextRefresh)
{
    Photo& ph = hangRecord(recordFor(QStringLiteral("A.jpg"), 30));
    ph.r.caption = QStringLiteral("first");
    // A directory in the records file's place makes every save fail.
    ASSERT_TRUE(QDir().mkdir(Library::file()));
    StringState& s = view->state();
    s.save();
    ASSERT_TRUE(s.toast.has_value());
    EXPECT_EQ(s.toast->text, StringState::saveFailedText());
    EXPECT_TRUE(s.clock.pendingSave);

    s.toast.reset();
    s.clock.time += StringState::saveRetrySeconds;
    s.refreshClock(QDateTime::currentDateTime(), 0, false);
    EXPECT_FALSE(s.toast.has_value()) << "told once, not at every retry";
    EXPECT_TRUE(s.clock.pendingSave);

    // Room again: a refresh before the retry time leaves it pending, the one after writes it.
    ASSERT_TRUE(QDir().rmdir(Library::file()));
    s.refreshClock(QDateTime::currentDateTime(), 0, false);
    EXPECT_TRUE(s.clock.pendingSave);
    EXPECT_FALSE(QFileInfo(Library::file()).exists());
    s.clock.time += StringState::saveRetrySeconds;
    s.refreshClock(QDateTime::currentDateTime(), 0, false);
    EXPECT_FALSE(s.clock.pendingSave);
    const std::vector<PhotoRecord> saved = Library::load();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].caption, QStringLiteral("first"));

    // A later failure is told again.
    ASSERT_TRUE(QFile::remove(Library::file()));
    ASSERT_TRUE(QDir().mkdir(Library::file()));
    s.save();
    EXPECT_TRUE(s.toast.has_value());
}

} // namespace
