/*
 * Builds right-click menus over a string of photos without showing them, then reads their titles
 * or triggers their actions and checks the state left behind. The first fixture works on a bare
 * view: a position goes to build(), which answers with a photo's menu, a nail menu or null, and
 * the actions change the rope, the photos and the saved records. Menus are snapshots, so they are
 * rebuilt when items or check marks should differ, and deliberately kept when a stale one is the
 * case under test. The last fixture runs the whole application, where the same menu and the tray
 * lead to one Settings window.
 */
#include "almanac/sound.h"
#include "app/app.h"
#include "app/tray_menu.h"
#include "store/library.h"
#include "string_fixture.h"
#include "support/app_fixture.h"
#include "windows/settings_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

namespace {

// The menu as the user reads it: titles in order (a doubled "&" shows as one), "-" for a
// separator, "*" after a checked item.
QStringList titles(const QMenu& menu)
{
    QStringList out;
    const QList<QAction*> actions = menu.actions();
    for (const QAction* a : actions) {
        QString shown = a->text();
        shown.replace(QLatin1String("&&"), QLatin1String("&"));
        out.append(a->isSeparator() ? QStringLiteral("-") : shown + (a->isChecked() ? "*" : ""));
    }
    return out;
}

// Searches depth first, so "Medium" is found inside the Size submenu. It compares the raw action
// text, in which an ampersand is still doubled, so a title such as "Edit Caption & Note…" as
// titles() gives it would not match. The result is null when nothing matches.
QAction* find(const QMenu& menu, const QString& title)
{
    const QList<QAction*> actions = menu.actions();
    for (QAction* a : actions) {
        if (a->text() == title) return a;
        if (a->menu())
            if (QAction* inner = find(*a->menu(), title)) return inner;
    }
    return nullptr;
}

class ContextMenu : public PhotoStringFixture
{
protected:
    void SetUp() override
    {
        PhotoStringFixture::SetUp();
        settle();
    }

    // `at` is an index into the rope's points. The returned reference is to the hung photo itself,
    // so a test can change its record or motion directly.
    Photo& hang(int at, QString caption = {}, QString note = {}, bool sample = false)
    {
        PhotoRecord r;
        r.file = QStringLiteral("X.jpg");
        r.at = at;
        r.caption = caption;
        r.note = note;
        if (sample) r.sample = true;
        return hangRecord(r);
    }
    // Worked out from the rope as it is now, so call it again after anything has moved.
    QPointF on(const Photo& ph) const { return PhotoList::cardCenter(view->state().rope, ph); }
    // Tells only that the file exists, not what it holds, so it can prove just the first write of
    // a test.
    bool recordsWritten() const { return QFile::exists(QDir(library.path()).filePath("photos.json")); }
};

TEST_F(ContextMenu, APhotoOffersItsCommandsAndChecksTheNearestSize)
{
    Photo& ph = hang(30);
    std::unique_ptr<QMenu> menu = view->menu().build(on(ph));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(*menu), (QStringList{"Edit Caption & Note…", "Turn Over", "Size", "-", "Remove Photo"}));
    for (const QAction* a : menu->actions())
        EXPECT_TRUE(a->shortcut().isEmpty());

    // The tie between Small and Medium goes to the one listed first.
    struct Case
    {
        std::optional<double> scale;
        QStringList sizes;
    };
    // An unset scale counts as Medium. 0.875 is the tie and checks Small, while 0.9 is already
    // nearer to Medium; 0.6 and 1.7 check the smallest and the largest size.
    for (const Case& c : {Case{std::nullopt, {"Small", "Medium*", "Large", "Extra Large"}},
                          Case{0.875, {"Small*", "Medium", "Large", "Extra Large"}},
                          Case{0.9, {"Small", "Medium*", "Large", "Extra Large"}},
                          Case{0.6, {"Small*", "Medium", "Large", "Extra Large"}},
                          Case{1.45, {"Small", "Medium", "Large*", "Extra Large"}},
                          Case{1.7, {"Small", "Medium", "Large", "Extra Large*"}}}) {
        ph.r.scale = c.scale;
        // The check mark is set when the menu is built, so each scale needs a new menu.
        menu = view->menu().build(on(ph));
        ASSERT_NE(menu, nullptr);
        // Index 2 is Size, by the order of titles checked above.
        QAction* size = menu->actions().at(2);
        ASSERT_NE(size->menu(), nullptr);
        EXPECT_EQ(titles(*size->menu()), c.sizes) << c.scale.value_or(-1);
    }

    ph.r.onThisDay = true;
    menu = view->menu().build(on(ph));
    EXPECT_EQ(titles(*menu), (QStringList{"Edit Caption & Note…", "Turn Over", "Size", "Keep on String", "-",
                                          "Remove Photo"}));
}

TEST_F(ContextMenu, TheBareStringOffersANailCommandByPlace)
{
    const QPointF mid = view->state().rope.pts[20];
    // Puts a nail straight into the rope's state, at the place of its own point, so that the cases
    // have one nail that is not an end nail.
    view->state().rope.pins[40] = view->state().rope.pts[40];
    struct Case
    {
        const char* where;
        QPointF at;
        QStringList items;
        // The rope point the first item carries, or unset where the menu has no nail command and
        // opens with the separator.
        std::optional<int> data;
    };
    // The end nails, at points 0 and 59, can't be removed, so they offer no nail command. The
    // offset (5, 12) is 13 long, near enough to the nail at 40 to mean that nail; 20 below point
    // 41 is too far from it and offers a new nail at 41 instead.
    for (const Case& c :
         {Case{"on the left end nail", view->state().rope.pins.at(0), {"-", "Add Photos…", "Settings…"}, {}},
          Case{
              "on the right end nail", view->state().rope.pins.at(59), {"-", "Add Photos…", "Settings…"}, {}},
          Case{"20 points below point 20",
               mid + QPointF(0, 20),
               {"Add Nail Here", "-", "Add Photos…", "Settings…"},
               20},
          Case{"13 points from the nail at 40",
               view->state().rope.pts[40] + QPointF(5, 12),
               {"Remove Nail", "-", "Add Photos…", "Settings…"},
               40},
          Case{"20 points from the nail at 40",
               view->state().rope.pts[41] + QPointF(0, 20),
               {"Add Nail Here", "-", "Add Photos…", "Settings…"},
               41}}) {
        SCOPED_TRACE(c.where);
        std::unique_ptr<QMenu> menu = view->menu().build(c.at);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(titles(*menu), c.items);
        if (c.data) {
            EXPECT_EQ(menu->actions().at(0)->data(), QVariant(*c.data));
        }
    }
    // Too far from the string there is no menu at all: null, not an empty menu.
    EXPECT_EQ(view->menu().build(mid + QPointF(0, 31)), nullptr) << "over 30 points from the string";
}

TEST_F(ContextMenu, NailItemsAndApplicationCommandsDoWhatTheySay)
{
    const QPointF below = view->state().rope.pts[20] + QPointF(0, 20);
    std::unique_ptr<QMenu> menu = view->menu().build(below);
    find(*menu, "Add Nail Here")->trigger();
    EXPECT_TRUE(view->state().rope.isNail(20));
    // Pins are saved under the point's index as text. The empty map stands in when nothing was
    // saved, so that the check fails instead of reading a missing value.
    EXPECT_TRUE(store.store->map("pins").value_or(QVariantMap{}).contains("20"));

    menu = view->menu().build(view->state().rope.pins.at(20));
    find(*menu, "Remove Nail")->trigger();
    EXPECT_FALSE(view->state().rope.isNail(20));

    // The spies have to exist before the items are triggered, as they count only signals sent
    // after they connect.
    QSignalSpy addPhotos(view.get(), &StringView::addPhotosRequested);
    QSignalSpy settings(view.get(), &StringView::settingsRequested);
    menu = view->menu().build(below);
    find(*menu, "Add Photos…")->trigger();
    EXPECT_EQ(addPhotos.count(), 1);
    EXPECT_EQ(settings.count(), 0);
    find(*menu, "Settings…")->trigger();
    EXPECT_EQ(settings.count(), 1);

    // An item that carries the wrong thing does nothing.
    QAction wrong;
    // Text "20" would convert to the number 20, so the handler has to check the type of the data
    // and not merely whether it converts.
    wrong.setData(QStringLiteral("20"));
    view->menu().addNailItem(&wrong);
    EXPECT_FALSE(view->state().rope.isNail(20));
    view->menu().removePhoto(&wrong);
    // No expectation follows: a null action must simply be survived.
    view->menu().sizePhoto(nullptr);
}

TEST_F(ContextMenu, SizeTurnOverAndKeepActOnThePhotoTheMenuWasFor)
{
    Photo& ph = hang(30);
    std::unique_ptr<QMenu> menu = view->menu().build(on(ph));

    // The size already checked still swings the card and writes the records.
    ph.spin = 0;
    find(*menu, "Medium")->trigger();
    // Medium is stored as no scale at all, not as a number.
    EXPECT_FALSE(ph.r.scale.has_value());
    EXPECT_DOUBLE_EQ(ph.spin, 1.2);
    ASSERT_TRUE(recordsWritten());

    find(*menu, "Large")->trigger();
    EXPECT_EQ(ph.r.scale, std::optional<double>(1.3));
    // Each choice of a size adds 1.2 to the spin: 0, then 1.2 for Medium, then 2.4 for Large.
    EXPECT_DOUBLE_EQ(ph.spin, 2.4);
    ASSERT_EQ(Library::load().size(), 1u);
    EXPECT_EQ(Library::load()[0].scale, std::optional<double>(1.3)) << "saved at once";

    find(*menu, "Turn Over")->trigger();
    EXPECT_EQ(ph.flipTarget, 1);
    EXPECT_EQ(rustles(), 1);
    find(*menu, "Turn Over")->trigger();
    EXPECT_EQ(ph.flipTarget, 0);

    // Keeping a photo of the day makes it one of the user's own, while there is room.
    ph.r.onThisDay = true;
    // Eleven photos at points 2 to 26, some sharing a point, all clear of the one at 30. That one
    // is a photo of the day by now, so it does not count among the user's own.
    for (int i = 0; i < 11; ++i)
        hang(2 + 4 * (i % 7));
    menu = view->menu().build(on(ph));
    // Hung after the menu was built, when there was still room. The twelfth photo makes the item
    // refuse, which shows that the room is counted when the item is triggered.
    hang(50);
    find(*menu, "Keep on String")->trigger();
    EXPECT_TRUE(ph.r.onThisDay) << "twelve of the user's own already hang";
    // Takes down the photo at 50, leaving eleven, so the very same menu item now succeeds.
    view->state().photos.takeDown(view->state().photos.back().id());
    find(*menu, "Keep on String")->trigger();
    EXPECT_FALSE(ph.r.onThisDay);
    EXPECT_FALSE(Library::load().at(0).onThisDay);

    // Once the photo is gone its items do nothing.
    Hanging::remove(view->state(), ph.id());
    // Counted after the removal, so an item that fell on some other photo would show as a smaller
    // number. `ph` must not be used from here on.
    const size_t left = view->state().photos.size();
    find(*menu, "Remove Photo")->trigger();
    find(*menu, "Extra Large")->trigger();
    EXPECT_EQ(view->state().photos.size(), left);
}

TEST_F(ContextMenu, RemovePhotoAsksOnlyBeforeWordsWouldBeLost)
{
    struct Case
    {
        const char* what;
        QString caption, note;
        bool sample;
        bool asks;
    };
    // Both answers are tried on every case, to show that the answer matters only where the
    // question is asked.
    for (bool answer : {false, true}) {
        for (const Case& c :
             {Case{"caption", "Pepper", {}, false, true}, Case{"only a note", {}, "Back of it", false, true},
              Case{"a sample with a caption", "Road trip", {}, true, false},
              Case{"no words", {}, {}, false, false}}) {
            SCOPED_TRACE(testing::Message() << c.what << (answer ? ", take down" : ", cancel"));
            // Leaves one photo per case, so the menu can't land on a card from the case before.
            view->state().photos.clear();
            Photo& ph = hang(30, c.caption, c.note, c.sample);
            int asked = 0;
            // Replaced on every pass because it captures that pass's own variables. It stands in
            // for the question to the user and checks that the question is about the right photo.
            view->menu().confirmTakeDown = [&](const Photo& which) {
                EXPECT_EQ(&which, &ph);
                ++asked;
                return answer;
            };
            std::unique_ptr<QMenu> menu = view->menu().build(on(ph));
            find(*menu, "Remove Photo")->trigger();
            EXPECT_EQ(asked, c.asks ? 1 : 0);
            // The photo goes if nothing was asked or the answer was yes: "Pepper" stays on cancel,
            // while the captioned sample goes either way.
            EXPECT_EQ(view->state().photos.empty(), !c.asks || answer);
        }
    }
}

// The application's side: the tray item, and the commands the string's menu hands over.
class AddPhotosCommand : public AppFixture
{
protected:
    QTemporaryDir files;
};

// False for a window that is null, already deleted or hidden. The QPointer turns null by itself
// when its window is deleted.
bool isShown(const QPointer<SettingsWindow>& window)
{
    const SettingsWindow* w = window.data();
    return w && w->isVisible();
}

TEST_F(AddPhotosCommand, TheTrayMenuOffersItAndChosenFilesHangFromTheMiddleOfAShownString)
{
    QMenu* tray = app->tray->item->contextMenu();
    ASSERT_NE(tray, nullptr);
    ASSERT_GE(tray->actions().size(), 3);
    EXPECT_EQ(tray->actions().at(0)->text(), "Find My String");
    EXPECT_EQ(tray->actions().at(1)->text(), "Add Photos…");
    EXPECT_EQ(tray->actions().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_TRUE(tray->actions().at(2)->isSeparator());

    // Starts from a hidden string, so that hanging files has to bring it back into view.
    store.set("hidden", true);
    app->applyVisibility();
    ASSERT_FALSE(app->view->isVisible());
    QStringList chosen;
    for (int k = 0; k < 3; ++k) {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(QColor(20 * k, 100, 100));
        chosen.append(files.filePath(QStringLiteral("%1.png").arg(k)));
        ASSERT_TRUE(img.save(chosen.back()));
    }
    app->hangFiles(chosen);
    // The photos can be counted only once the imports have been answered.
    ASSERT_TRUE(importsAnswered());
    EXPECT_FALSE(store.store->flag("hidden"));
    EXPECT_TRUE(app->view->isVisible());
    StringView& view = *app->view;
    ASSERT_EQ(view.state().photos.size(), 3u);
    const double middle = view.state().rope.pts[30].x();
    // The photos are expected 0, 150 and 300 to the right of the middle point. Each hangs at a
    // whole rope point, so its place can miss the exact distance; 13 is the leeway.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(view.state().rope.pts[size_t(view.state().photos[k].r.at)].x(),
                    middle + 150.0 * double(k), 13)
            << k;

    // Settings… on the string's menu opens the one Settings window; asking again raises it.
    std::unique_ptr<QMenu> menu = view.menu().build(view.state().rope.pts[20] + QPointF(0, 10));
    ASSERT_NE(menu, nullptr);
    find(*menu, "Settings…")->trigger();
    const QPointer<SettingsWindow> first = app->settingsWin;
    EXPECT_TRUE(isShown(first));
    EXPECT_EQ(first ? first->windowTitle() : QString(), "Strandel Settings");
    find(*menu, "Settings…")->trigger();
    EXPECT_EQ(app->settingsWin, first);
    const QWidgetList tops = QApplication::topLevelWidgets();
    // Looks through all top-level widgets, so a second window would be found even if settingsWin
    // still pointed to the first. Widgets of other kinds cast to null and are not counted.
    EXPECT_EQ(std::count_if(tops.begin(), tops.end(),
                            [](QWidget* w) { return isShown(qobject_cast<SettingsWindow*>(w)); }),
              1);

    // The tray's item, with its key, opens the same window; closing it lets the next ask build anew.
    QAction* settings = find(*tray, "Settings…");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    if (first) first->close();
    // A deferred deletion waits for the event loop, which is not running here, so it is delivered
    // by hand. Without this the closed window would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first.data(), nullptr);
    settings->trigger();
    EXPECT_TRUE(isShown(app->settingsWin));
}

} // namespace
