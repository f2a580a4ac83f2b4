#pragma once

#include "support/fake_desktop.h"
#include "support/temp_store.h"

#include "almanac/sound.h"
#include "interaction/drops.h"
#include "interaction/hanging.h"
#include "interaction/lift.h"
#include "interaction/photo_imports.h"
#include "interaction/resize.h"
#include "store/library.h"
#include "string/view/string_view.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

/// Waits until every photo handed to the import worker has been answered on this thread.
inline bool importsAnswered(int ms = 20000)
{
    return QTest::qWaitFor([] { return PhotoImports::shared().pending() == 0; }, ms);
}

/// A string view 1440 × 660 at the screen's origin, on a fake desktop and a fresh store, with
/// lights and festivals off unless a test turns them on.
class StringFixture : public ::testing::Test
{
protected:
    TempStore store;
    FakeDesktop desktop;
    std::unique_ptr<StringView> view;

    void SetUp() override
    {
        store.set("lights", QStringLiteral("off"));
        store.set("festival", QStringLiteral("off"));
        makeView();
    }

    void makeView()
    {
        view = std::make_unique<StringView>(desktop);
        view->setGeometry(0, 0, 1440, 660);
        view->setup();
    }

    /// The pointer at a view point, over the string window.
    void pointAt(QPointF p)
    {
        desktop.pointer = p.toPoint();
        desktop.topmost = view->winId();
    }
    /// The pointer somewhere else on the desktop.
    void pointAway()
    {
        desktop.pointer = QPoint(-5000, -5000);
        desktop.topmost = 0;
    }

    /// Runs steps until the string and its cards hang still.
    void settle()
    {
        auto moving = [this] {
            bool swinging = false;
            for (const auto& ph : view->state().photos)
                swinging = swinging || std::abs(ph->spin) > 0.001 || std::abs(ph->angle) > 0.0005;
            return swinging || view->state().rope.largestMove() > 0.001;
        };
        for (int i = 0; i < 60 * 90 && (i < 60 || moving()); ++i)
            view->step();
        view->state().motion = view->state().rope.largestMove();
    }
};

/// A string view whose photos are stored in a library folder of the test's own, with every sound
/// it plays noted in `played` instead of going to the speakers. The string is not settled yet.
class PhotoStringFixture : public StringFixture
{
protected:
    struct Played
    {
        bool snap;    ///< the clip's snap, else the paper's rustle
        float volume; ///< as handed to the player
    };
    QTemporaryDir library;
    std::vector<Played> played;

    void SetUp() override
    {
        Library::setStoreForTesting(library.path());
        StringFixture::SetUp();
        store.set("sounds", true);
        Sound::setPlayer([this](const Sound::SoundClip& clip, float volume) {
            played.push_back({&clip == Sound::snapSound(), volume});
        });
        Sound::load();
    }
    void TearDown() override
    {
        view.reset();
        Sound::setPlayer({});
        Sound::unload();
        Library::setStoreForTesting(QString());
    }

    /// A photo put straight on the string for `record`, with a plain 300 × 200 picture of its
    /// own (nothing is read from the library).
    Photo& hangRecord(const PhotoRecord& record)
    {
        QImage img(QSize(300, 200), QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        view->state().photos.hang(std::make_unique<Photo>(record, img));
        return view->state().photos.back();
    }

    int snaps() const
    {
        return int(std::count_if(played.begin(), played.end(), [](const Played& p) { return p.snap; }));
    }
    int rustles() const { return int(played.size()) - snaps(); }
};
