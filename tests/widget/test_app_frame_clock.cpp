/*
 * Drives the application's frame clock by hand, with a fake desktop supplying the held keys and
 * the time. Each simulated frame sets both, calls the tick once, and the test then reads the rate
 * asked for, whether the string window is in front and whether the clock sleeps. The rates seen
 * are 60 when live, 20 with a message showing, 5 when quiet and 2 when hidden or covered. State
 * carries over from frame to frame, so the order and the time steps within a test matter.
 */
#include "support/app_fixture.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;

class AppFrameClock : public AppFixture
{
protected:
    // `dt` is in seconds and is added before the tick, which therefore sees the time after the
    // step. No real time passes, so a step of 30 costs nothing.
    void frame(Qt::KeyboardModifiers mods, double dt = 1.0 / 60)
    {
        desktop.mods = mods;
        desktop.up += dt;
        app->tick();
    }
};

TEST_F(AppFrameClock, StartsAtDesktopLevelWithAnInputShape)
{
    EXPECT_GE(windows.desktopCalls, 1);
    EXPECT_FALSE(windows.front);
    EXPECT_TRUE(app->view->isVisible());
    EXPECT_EQ(app->hz, 60);
    EXPECT_FALSE(windows.shape.isEmpty());
}

TEST_F(AppFrameClock, PeekKeysMustBeExactlyHeld)
{
    // Holding more than the chosen keys does not count: Shift on top of Ctrl+Alt leaves the string
    // behind.
    frame(Ctrl | Alt | Shift);
    EXPECT_FALSE(windows.front);
    frame(Ctrl | Alt);
    EXPECT_TRUE(windows.front);
    EXPECT_TRUE(app->view->state().inFront);
    frame({});
    EXPECT_FALSE(windows.front);

    // The value is stored before the app is told which setting changed, so a reread finds the new
    // one.
    store.set("peek", QStringLiteral("ctrlshift"));
    app->settingsChanged("peek");
    frame(Ctrl | Alt);
    EXPECT_FALSE(windows.front);
    frame(Ctrl | Shift);
    EXPECT_TRUE(windows.front);
}

TEST_F(AppFrameClock, FindMyStringHoldsInFrontForEightSeconds)
{
    app->findString();
    frame({});
    EXPECT_TRUE(windows.front);
    ASSERT_TRUE(app->view->state().toast.has_value());
    EXPECT_TRUE(app->view->state().toast->text.startsWith(
        "Your string lives here, behind your windows. Hold Ctrl+Alt"));
    // Together with the frame above, about 7.92 s have passed since the call; the next step takes
    // it to about 8.12 s, past the eight.
    frame({}, 7.9);
    EXPECT_TRUE(windows.front);
    frame({}, 0.2);
    EXPECT_FALSE(windows.front);
}

TEST_F(AppFrameClock, KeepInFrontUntilUnticked)
{
    app->toggleOnTop();
    frame({});
    EXPECT_TRUE(windows.front);
    // Opening the menu brings its items up to date, so the tick mark is read only after this call.
    app->menuWillOpen();
    EXPECT_TRUE(app->tray->onTopItem->isChecked());
    // Far longer than the eight seconds of Find My String: this hold has no time limit.
    frame({}, 30);
    EXPECT_TRUE(windows.front);
    app->toggleOnTop();
    frame({});
    EXPECT_FALSE(windows.front);
}

TEST_F(AppFrameClock, HiddenOrCoveredRunsTheIdleTickAtTwo)
{
    app->toggleHidden();
    app->menuWillOpen();
    EXPECT_EQ(app->tray->hideItem->text(), "Show String");
    EXPECT_FALSE(app->view->isVisible());
    const double t = app->view->state().clock.time;
    frame({}, 0.5);
    EXPECT_EQ(app->hz, 2);
    // With the step before, 1.1 s have passed, enough for the idle tick to have moved the string's
    // own clock.
    frame({}, 0.6);
    EXPECT_GT(app->view->state().clock.time, t) << "the idle tick keeps the clock going";

    app->toggleHidden();
    EXPECT_TRUE(app->view->isVisible());
    frame({});
    EXPECT_NE(app->hz, 2);

    windows.covered = true;
    frame({});
    EXPECT_EQ(app->hz, 2);
    app->view->state().gesture.grabbed = 30; // holding the string keeps it live even when covered
    frame({});
    EXPECT_EQ(app->hz, 60);
    app->view->state().gesture.grabbed.reset();
}

TEST_F(AppFrameClock, AQuietStringSleepsUntilTheDesktopReportsActivity)
{
    // Runs for at most 3600 frames, one simulated minute, until the rate is 5 and the rope has
    // nearly stopped. A failed ASSERT in here leaves only the lambda; the test itself carries on.
    auto quiet = [this] {
        // Settle the rope with the pointer away; the string then asks for its quiet rate.
        for (int i = 0; i < 60 * 60 && !(app->hz == 5 && app->view->state().motion < 0.01); ++i)
            frame({});
        ASSERT_EQ(app->hz, 5);
    };

    // A desktop that can't report activity is polled at the quiet rate.
    quiet();
    frame({});
    EXPECT_FALSE(app->asleep);

    // Sleeping depends on this flag: without reports nothing would wake the clock, so it has to
    // keep polling.
    desktop.reports = true;
    frame({});
    EXPECT_TRUE(app->asleep) << "nothing to do: wait for activity";
    EXPECT_EQ(app->hz, 5) << "the rate asked for stays the quiet one";

    // Wakes the clock directly, with no tick in between. The next frame finds nothing to do and
    // sleeps again.
    desktop.act();
    EXPECT_FALSE(app->asleep) << "input anywhere wakes the clock";
    frame({});
    EXPECT_TRUE(app->asleep);

    app->view->state().showToast(QStringLiteral("Too close to another nail"));
    EXPECT_FALSE(app->asleep) << "a message on the string wakes the clock";
    frame({});
    EXPECT_EQ(app->hz, 20);
    EXPECT_FALSE(app->asleep) << "a message keeps the string ambient";
    app->view->state().toast.reset();

    // Find My String's seconds in front must end on time, so the clock keeps looking.
    app->findString();
    // The message is cleared because it would hold the rate at 20 and the quiet rate would not be
    // reached.
    app->view->state().toast.reset();
    quiet();
    EXPECT_FALSE(app->asleep);
    EXPECT_TRUE(windows.front);
    // Adds the full eight seconds, so the hold is over however long the settling took. One frame
    // then takes the window down, and sleep is checked after another.
    desktop.up += 8;
    frame({});
    EXPECT_FALSE(windows.front);
    frame({});
    EXPECT_TRUE(app->asleep);

    // Hidden, the idle tick sleeps as well, and comes back when the window shows again.
    app->toggleHidden();
    frame({}, 0.5);
    EXPECT_EQ(app->hz, 2);
    EXPECT_TRUE(app->asleep);
    desktop.act();
    EXPECT_FALSE(app->asleep);
}

TEST_F(AppFrameClock, DesktopActivityAfterTheAppIsGoneReachesNothing)
{
    // The desktop outlives the app in main(); its reports must not reach a destroyed clock.
    ASSERT_TRUE(desktop.heard()) << "the running app listens for activity";
    app.reset();
    EXPECT_FALSE(desktop.heard());
    // Would call into a destroyed object if the app had left its listener behind.
    desktop.act();
}

TEST_F(AppFrameClock, TheStringWindowAndTheTrayMenuGoWithTheApplication)
{
    // Neither has a parent widget: the application owns both and must free them.
    const QPointer<QWidget> window = app->view.get();
    const QPointer<QMenu> menu = app->tray->menu();
    ASSERT_TRUE(window && menu);
    app.reset();
    EXPECT_TRUE(window.isNull()) << "the string window";
    EXPECT_TRUE(menu.isNull()) << "the tray menu";
}

TEST_F(AppFrameClock, AltDoubleTapTogglesANailAtTheHeldPoint)
{
    app->view->state().gesture.grabbed = 20;
    frame(Alt);
    frame({}, 0.1);
    // The second press comes 0.3 s after the first, with a release between them, and sets the
    // nail.
    frame(Alt, 0.2);
    EXPECT_TRUE(app->view->state().rope.isNail(20));
    frame({}, 0.1);
    // This press comes 0.7 s after the last one and the next only 0.2 s after this. The nail is
    // gone at the end, so the same gesture also removes it.
    frame(Alt, 0.6);
    frame({}, 0.1);
    frame(Alt, 0.1);
    EXPECT_FALSE(app->view->state().rope.isNail(20));
}

TEST_F(AppFrameClock, MenuHintNamesThePeekKeys)
{
    // The last entry is not a known choice and falls back to the Ctrl+Alt wording.
    for (auto [peek, text] : {std::pair{"optcmd", "Hold Alt+Super to peek at your string"},
                              std::pair{"ctrlshift", "Hold Ctrl+Shift to peek at your string"},
                              std::pair{"other", "Hold Ctrl+Alt to peek at your string"}}) {
        store.set("peek", QString::fromLatin1(peek));
        app->menuWillOpen();
        EXPECT_EQ(app->tray->hintItem->text(), QString::fromUtf8(text));
        EXPECT_FALSE(app->tray->hintItem->isEnabled());
    }
}

} // namespace
