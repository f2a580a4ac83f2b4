// The first launch shows the welcome window; its choices are stored when the user starts.
#include "support/fake_desktop.h"
#include "support/fake_window_system.h"
#include "support/temp_store.h"

#include "app/app.h"
#include "interaction/hanging.h"
#include "platform/login_item.h"
#include "store/library.h"
#include "store/resources.h"
#include "string/view/string_view.h"
#include "windows/welcome_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the whole App through a first start, with a fake desktop and window system, a temporary
// store and a login item that counts what is asked of it. A test calls launch(), which builds the
// App and keeps a pointer to its login item, then start(), which sets the three boxes and presses
// the button or Return. What the user chose is then read back from the store, the login item and
// the App's own string. The last test needs no App: it draws a Backdrop into an image and checks
// its pixels.
class CountingLogin : public LoginItem
{
public:
    bool enabled() const override { return on; }
    bool setEnabled(bool wanted) override
    {
        ++requests;
        // A refusal leaves the item off whatever was wanted: with refuse set, setEnabled(true)
        // counts one request, leaves on false and returns false.
        on = wanted && !refuse;
        return !refuse;
    }
    bool on = false;
    bool refuse = false;
    int requests = 0;
};

/// The program launched for the first time: nothing in the store says it has been welcomed.
class FirstLaunch : public ::testing::Test
{
protected:
    TempStore store;
    FakeDesktop desktop;
    FakeWindowSystem windows;
    QTemporaryDir library;
    // Borrowed: launch() moves the item itself into the App, so read this only between launch()
    // and app.reset().
    CountingLogin* login = nullptr;
    std::unique_ptr<App> app;

    void SetUp() override
    {
        Library::setStoreForTesting(library.path());
        store.set("festival", QStringLiteral("off"));
    }
    void TearDown() override
    {
        // The App goes first, while the temporary library is still set, so nothing it does on
        // closing can reach another folder.
        app.reset();
        Library::setStoreForTesting(QString());
    }

    void launch()
    {
        auto item = std::make_unique<CountingLogin>();
        // The pointer has to be taken before the move below, which leaves item null.
        login = item.get();
        app = std::make_unique<App>(desktop, windows, std::move(item));
        app->applicationDidFinishLaunching();
    }

    // Null when no welcome was opened and again once the window is deleted, which is how the tests
    // see that it closed.
    WelcomeView* welcome() const { return app->welcomeWin.data(); }

    /// Ticks the three boxes as given, then starts with the button or with Return.
    void start(bool lights, bool samples, bool atLogin, bool withReturn)
    {
        WelcomeView* w = welcome();
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_NE(w, nullptr);
        w->lightsBox()->setChecked(lights);
        w->samplesBox()->setChecked(samples);
        w->loginBox()->setChecked(atLogin);
        if (withReturn) {
            // The keyboard is on a tick box, as after the user ticked one.
            w->loginBox()->setFocus();
            // Keyboard focus takes effect only in the active window.
            QApplication::setActiveWindow(w);
            QTest::keyClick(w->loginBox(), Qt::Key_Return);
        } else {
            QTest::mouseClick(w->startButton(), Qt::LeftButton);
        }
        // processEvents() alone does not carry out a deleteLater() made outside a running event
        // loop, so the deferred deletions are sent by hand; without this welcome() could still
        // find the closed window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // An invalid QVariant means the key was never written, which is different from a stored false.
    QVariant stored(const char* key) const { return store.store->value(QString::fromLatin1(key)); }
};

TEST_F(FirstLaunch, OpensTheWelcomeWindowWithItsLiveStringAndTheDefaultChoices)
{
    launch();
    WelcomeView* w = welcome();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w->lightsBox()->isChecked());
    EXPECT_TRUE(w->samplesBox()->isChecked());
    EXPECT_FALSE(w->loginBox()->isChecked());
    EXPECT_EQ(w->startButton()->text(), "Start hanging photos");
    EXPECT_GE(w->startButton()->width(), 180);

    // The demonstration: its own small string, hung with the samples, saving nothing.
    StringView* demo = w->demo()->view();
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->size(), QSize(470, 200));
    EXPECT_TRUE(demo->state().demo);
    EXPECT_EQ(demo->state().photos.size(), 5u);
    EXPECT_EQ(demo->menu().build(demo->state().rope.pts[30]), nullptr) << "no menu on the demonstration";
    EXPECT_TRUE(app->view->state().photos.empty()) << "nothing is hung on the real string yet";
    EXPECT_FALSE(stored("welcomed").isValid());
}

TEST_F(FirstLaunch, ReturnStartsExactlyAsTheButtonDoes)
{
    for (const bool withReturn : {false, true}) {
        SCOPED_TRACE(withReturn ? "Return" : "button");
        // The first pass stores this key, and with it set the second launch would open no welcome
        // window.
        store.store->remove(QStringLiteral("welcomed"));
        launch();
        start(true, false, true, withReturn);
        EXPECT_EQ(welcome(), nullptr) << "the window closes";
        EXPECT_EQ(stored("welcomed").toBool(), true);
        EXPECT_EQ(stored("lights").toString(), "sunset");
        EXPECT_EQ(stored("onThisDay").toBool(), false);
        // One on each pass, since every launch() brings a new CountingLogin with its count at
        // zero.
        EXPECT_EQ(login->requests, 1);
        EXPECT_TRUE(login->on);
        // Find My String: the string comes in front for a few seconds.
        EXPECT_GT(app->frontUntil, desktop.uptime());
        // launch() builds the new App before its assignment drops the old one, so without this two
        // would be alive at once.
        app.reset();
    }
}

TEST_F(FirstLaunch, EveryBoxUntickedStillWelcomesAndTurnsTheLightsOff)
{
    // Starting from another value shows that the unticked box really writes "off".
    store.set("lights", QStringLiteral("always"));
    launch();
    start(false, false, false, false);
    EXPECT_EQ(welcome(), nullptr);
    EXPECT_EQ(stored("welcomed").toBool(), true);
    EXPECT_EQ(stored("lights").toString(), "off");
    EXPECT_EQ(stored("onThisDay").toBool(), false);
    // An unticked box makes no request at all, not even one to switch the login item off.
    EXPECT_EQ(login->requests, 0);
    EXPECT_GT(app->frontUntil, desktop.uptime());
    EXPECT_FALSE(stored("lat").isValid()) << "no location is looked up for lights that are off";
    // Samples arrive after a delay, so an immediate check would pass even if some were on their
    // way.
    QTest::qWait(900);
    EXPECT_TRUE(app->view->state().photos.empty());
}

TEST_F(FirstLaunch, ARefusedLoginItemStillFinishesTheStart)
{
    launch();
    // Set between launch(), which creates the login item, and start(), which asks it.
    login->refuse = true;
    start(false, false, true, false);
    EXPECT_EQ(welcome(), nullptr);
    EXPECT_EQ(stored("welcomed").toBool(), true);
    EXPECT_EQ(login->requests, 1);
}

TEST_F(FirstLaunch, SamplesAreHungOnlyOnAnEmptyString)
{
    {
        SCOPED_TRACE("an empty string");
        launch();
        start(false, true, false, false);
        EXPECT_TRUE(QTest::qWaitFor([this] { return app->view->state().photos.size() == 5; }, 5000));
        ASSERT_EQ(app->view->state().photos.size(), 5u);
        for (const auto& ph : app->view->state().photos)
            EXPECT_TRUE(ph->r.isSample());
        app.reset();
    }
    {
        SCOPED_TRACE("one photo of the user's own already hangs");
        store.store->remove(QStringLiteral("welcomed"));
        std::vector<PhotoRecord> records = Library::load();
        // Keeps the first of the five samples hung above and clears its sample mark, so the next
        // launch finds one photo that counts as the user's own.
        records.erase(records.begin() + 1, records.end());
        records[0].sample.reset();
        Library::save(records);
        launch();
        ASSERT_EQ(app->view->state().photos.size(), 1u);
        start(false, true, false, false);
        QTest::qWait(3000); // past the time the last sample would have come
        EXPECT_EQ(app->view->state().photos.size(), 1u);
    }
}

TEST_F(FirstLaunch, TheCloseButtonRunsNothingSoTheWindowComesBack)
{
    launch();
    ASSERT_NE(welcome(), nullptr);
    welcome()->close();
    // The window is deleted later, not inside close(), so welcome() turns null only after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(welcome(), nullptr);
    EXPECT_FALSE(stored("welcomed").isValid());
    EXPECT_FALSE(store.store->contains(QStringLiteral("lights")));
    app.reset();
    launch();
    EXPECT_NE(welcome(), nullptr) << "the next launch welcomes again";
}

TEST_F(FirstLaunch, AWelcomedProgramOpensNoWelcome)
{
    store.set("welcomed", true);
    launch();
    EXPECT_EQ(welcome(), nullptr);
}

TEST(Backdrop, APictureThatIsMissingLeavesTheGradientFadingOut)
{
    QTemporaryDir empty;
    EXPECT_FALSE(Backdrop::readPicture(empty.path()).has_value());
    EXPECT_TRUE(Backdrop::readPicture(resourceFolder()).has_value()) << "the program ships one";

    const auto shoot = [](std::optional<QImage> picture) {
        Backdrop backdrop(std::move(picture));
        backdrop.resize(538, 230);
        QImage shot(backdrop.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        // DrawChildren without the window background keeps untouched pixels transparent, so the
        // alpha read below is the backdrop's own.
        backdrop.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return shot;
    };
    // One flat colour, so the picture's scaling or cropping to 538 by 230 cannot change the
    // expected red.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    for (const bool pictured : {false, true}) {
        SCOPED_TRACE(pictured ? "a picture" : "no picture");
        const QImage shot = shoot(pictured ? std::optional(red) : std::nullopt);
        const QColor top = shot.pixelColor(269, 2);
        const QColor expected = pictured ? QColor(Qt::red) : Backdrop::gradientTop();
        EXPECT_NEAR(top.red(), expected.red(), 3);
        EXPECT_NEAR(top.green(), expected.green(), 3);
        EXPECT_NEAR(top.blue(), expected.blue(), 3);
        EXPECT_EQ(qAlpha(shot.pixel(269, 100)), 255) << "still opaque halfway";
        // Row 172 is about three quarters of the way down the 230 rows: the limits 60 and 230
        // demand a partial fade there, neither opaque nor clear.
        EXPECT_GT(qAlpha(shot.pixel(269, 172)), 60);
        EXPECT_LT(qAlpha(shot.pixel(269, 172)), 230);
        EXPECT_LT(qAlpha(shot.pixel(269, 229)), 8) << "clear at the bottom";
    }
}

} // namespace
