// The application hears which setting changed and refreshes exactly what depends on it.
#include "support/app_fixture.h"

#include "store/settings_table.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>

namespace {

class AppSettings : public AppFixture
{
protected:
    /// Writes through the store, as the Settings window does, and lets the queued reaction run.
    void write(Key key, const QVariant& value)
    {
        store.store->setValue(keyName(key), value);
        QCoreApplication::processEvents();
    }
    const StringState& state() const { return app->view->state(); }
};

TEST_F(AppSettings, SlackChangesTheRopesRestLengthAtOnce)
{
    const double before = state().rope.seg;
    write(Key::sag, 0.2);
    EXPECT_NEAR(state().rope.seg / before, 1.2 / 1.06, 1e-9);
    write(Key::sag, 0.01);
    EXPECT_NEAR(state().rope.seg / before, 1.01 / 1.06, 1e-9);
}

TEST_F(AppSettings, AHandEditedSlackOfNanLeavesTheStringDrawable)
{
    const double before = state().rope.seg;
    // A person edits the file while the program runs; the watcher brings the change in.
    QFile f(store.path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray text = f.readAll();
    ASSERT_TRUE(text.contains("[General]\n"));
    text.replace("[General]\n", "[General]\nsag=nan\nthickness=-5\n");
    f.resize(0);
    f.write(text);
    f.close();
    store.store->reload();
    ASSERT_EQ(store.store->text("sag"), "nan");
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(state().rope.seg, before);
    for (const QPointF& p : state().rope.pts)
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    EXPECT_DOUBLE_EQ(cfg().thickness, 2.2);
}

TEST_F(AppSettings, AChosenFestivalDecoratesAtOnce)
{
    EXPECT_FALSE(state().clock.festival.has_value());
    write(Key::festival, QStringLiteral("diwali"));
    ASSERT_TRUE(state().clock.festival.has_value());
    EXPECT_EQ(*state().clock.festival, Festival::diwali);
    write(Key::festival, QStringLiteral("off"));
    EXPECT_FALSE(state().clock.festival.has_value());
}

TEST_F(AppSettings, PeekKeysAndKeepInFrontFollowTheStore)
{
    write(Key::peek, QStringLiteral("optcmd"));
    EXPECT_EQ(app->peekKeys, Qt::AltModifier | Qt::MetaModifier);
    write(Key::onTop, true);
    EXPECT_TRUE(app->keepInFront);
}

} // namespace
