/*
 * Drives the settings window as a user would, with clicks, keys and combo choices, and checks both
 * the stored values and what the controls show. A fixture gives a test its own temporary store and
 * a fake login item and builds windows on them. Controls are found by object name, which for a
 * control bound to a key is the key's name. Several tests also write to the store while a window
 * is open, to check that the controls follow. The rest covers the sidebar, the About links, the
 * drawn symbols, the layout and the commands shown without a tray.
 */
#include "cards/fonts.h"
#include "platform/login_item.h"
#include "store/resources.h"
#include "store/settings_table.h"
#include "string/notifications.h"
#include "support/scoped_env.h"
#include "support/temp_store.h"
#include "windows/app_version.h"
#include "windows/handwriting_preview.h"
#include "windows/row_controls.h"
#include "windows/settings_rows.h"
#include "windows/settings_view.h"
#include "windows/settings_window.h"
#include "windows/sidebar.h"
#include "windows/swatches.h"
#include "windows/toggle_switch.h"
#include "windows/window_commands.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <set>

namespace {

// A login item the test controls: it may refuse every request, as a locked-down desktop would.
class FakeLogin : public LoginItem
{
public:
    bool enabled() const override { return on; }
    bool setEnabled(bool wanted) override
    {
        // Recorded before the refusal is considered, so refused attempts are in the list too.
        requests.push_back(wanted);
        if (refuse) return false;
        on = wanted;
        return true;
    }

    // What the desktop is taken to report. Tests also set it directly, to act as a login item
    // registered earlier.
    bool on = false;
    bool refuse = false;
    std::vector<bool> requests;
};

// Catches what the window asks the desktop to open, instead of starting a file browser.
class Opened : public QObject
{
    Q_OBJECT

public:
    // A URL handler is global to the process: while this object lives, file URLs passed to
    // QDesktopServices come to `open`. Qt finds the slot by its name at run time, so renaming it
    // breaks the catch without a compile error.
    Opened() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Hands file URLs back to the default handling, so an Opened catches just what is opened
    // during its own lifetime.
    ~Opened() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// gtest builds a new fixture for each test, so no setting or login state carries over. The windows
// are locals of the test bodies, so they are gone before the store and the login item they work
// on.
class SettingsWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps an outside value of the variable from deciding where the fonts come from. The
        // guard is a local, so it covers SetUp alone.
        const ScopedEnv own("STRANDEL_RESOURCES", std::nullopt);
        registerFonts();
    }

    // Without a pane the window picks its own from the store, which is how the reopening test sees
    // what was remembered. With one, the pane is chosen before show(), so the window first appears
    // on it.
    std::unique_ptr<SettingsWindow> open(std::optional<int> pane = std::nullopt)
    {
        auto window = std::make_unique<SettingsWindow>(store(), login);
        if (pane) window->showPane(*pane);
        window->show();
        return window;
    }

    // Searches the pane view at any depth and gives null when no child has both the name and the
    // type. Asking for a plain QWidget finds a control whatever its class.
    template <typename T> T* control(const SettingsWindow& window, const QString& name)
    {
        return window.view()->findChild<T*>(name);
    }

    Defaults& store() { return *temp.store; }

    TempStore temp;
    FakeLogin login;
};

// Chooses the entry shown as `shown`, as picking it from the open list does.
void pick(QComboBox* combo, const QString& shown)
{
    // The text must match exactly, including case; an entry that is not offered gives -1. The
    // ASSERT then returns from this function, not from the test that called it.
    const int index = combo->findText(shown);
    ASSERT_GE(index, 0) << shown.toStdString();
    combo->setCurrentIndex(index);
}

// Looks the circle up by id and clicks its centre with the mouse, so the row's own hit testing
// takes part in the choice.
void clickSwatch(Swatches* swatches, const QString& id)
{
    for (int i = 0; i < swatches->count(); ++i)
        if (swatches->id(i) == id) {
            QTest::mouseClick(swatches, Qt::LeftButton, {}, swatches->circle(i).center().toPoint());
            return;
        }
    FAIL() << "no swatch " << id.toStdString();
}

void clickRow(Sidebar* sidebar, int row)
{
    // The list paints its items on the viewport, and visualItemRect is in the viewport's
    // coordinates, so the click has to go there and not to the list itself.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                      sidebar->visualItemRect(sidebar->item(row)).center());
}

// The way a case works its control. The End and Home drives go through the keyboard, while
// sliderHalf sets the position directly.
enum class Drive { pick, toggle, sliderEnd, sliderHome, sliderHalf, swatch };

// `expected` is what the store must hold afterwards, not the text on show: picking "Alt+Super" has
// to store "optcmd".
struct ControlCase
{
    int pane;
    Key key;
    Drive drive;
    const char* choice; // the entry shown (pick) or the swatch's id
    QVariant expected;
};

// One case per control bound to a key, each driving it to a value that is not the key's default.
// The cases share one store: a slider comes before the switch that greys it out.
const std::vector<ControlCase> controlCases = {
    {generalPane, Key::peek, Drive::pick, "Alt+Super", QStringLiteral("optcmd")},
    {generalPane, Key::volume, Drive::sliderEnd, nullptr, 1.0},
    {generalPane, Key::sounds, Drive::toggle, nullptr, false},
    {stringPane, Key::stringColor, Drive::swatch, "gold", QStringLiteral("gold")},
    {stringPane, Key::thickness, Drive::sliderEnd, nullptr, 4.0},
    {stringPane, Key::sag, Drive::sliderHome, nullptr, 0.01},
    {stringPane, Key::lights, Drive::pick, "Always on", QStringLiteral("always")},
    {stringPane, Key::lightColor, Drive::pick, "Colourful", QStringLiteral("multi")},
    {photosPane, Key::frame, Drive::pick, "Borderless", QStringLiteral("bare")},
    {photosPane, Key::size, Drive::pick, "Large", QStringLiteral("large")},
    {photosPane, Key::clip, Drive::swatch, "mint", QStringLiteral("mint")},
    {photosPane, Key::font, Drive::pick, "Caveat", QStringLiteral("Caveat-Regular")},
    {photosPane, Key::develop, Drive::pick, "Develop like film", QStringLiteral("natural")},
    {momentsPane, Key::breezeStrength, Drive::sliderHalf, nullptr, 0.575},
    {momentsPane, Key::breeze, Drive::toggle, nullptr, false},
    {momentsPane, Key::birthdays, Drive::toggle, nullptr, false},
    {momentsPane, Key::festival, Drive::pick, "Holi colours", QStringLiteral("holi")},
};

// Real settings get a small tolerance because a slider computes them from a whole-number position;
// the others must be equal as they stand.
void expectValue(Key key, const QVariant& actual, const QVariant& expected)
{
    if (setting(key).type == SettingType::Real)
        EXPECT_NEAR(actual.toDouble(), expected.toDouble(), 1e-9) << keyName(key).toStdString();
    else
        EXPECT_EQ(actual, expected) << keyName(key).toStdString();
}

// A round opens a new window on the case's pane, works one control, then checks that the store
// announced the key and that the value can be read back from the file.
TEST_F(SettingsWindowTest, EveryControlOfEveryPaneWritesItsKeyAtOnce)
{
    for (const ControlCase& c : controlCases) {
        SCOPED_TRACE(keyName(c.key).toStdString());
        auto window = open(c.pane);
        ASSERT_EQ(window->pane(), c.pane);
        // If the store already held the expected value, the last check would pass even with a
        // control that does nothing.
        ASSERT_NE(readSetting(store(), c.key), c.expected) << "the case must change the value";
        // Starts listening once the window is open, so signals from building the pane cannot
        // satisfy the check for the key's name.
        QSignalSpy changed(&store(), &Defaults::changed);
        const QString name = keyName(c.key);
        switch (c.drive) {
        case Drive::pick:
            pick(control<QComboBox>(*window, name), QString::fromUtf8(c.choice));
            break;
        case Drive::toggle:
            QTest::mouseClick(control<ToggleSwitch>(*window, name), Qt::LeftButton);
            break;
        case Drive::sliderEnd:
            // End takes a slider to its maximum, which the table expects to store 1.0 for volume
            // and 4.0 for thickness.
            QTest::keyClick(control<QSlider>(*window, name), Qt::Key_End);
            break;
        case Drive::sliderHome:
            QTest::keyClick(control<QSlider>(*window, name), Qt::Key_Home);
            break;
        case Drive::sliderHalf:
            // Half the steps on a track from 0.15 to 1.0 give 0.15 + 0.85 / 2 = 0.575, the value
            // the breezeStrength case expects.
            control<QSlider>(*window, name)->setValue(sliderSteps / 2);
            break;
        case Drive::swatch:
            clickSwatch(control<Swatches>(*window, name), QString::fromUtf8(c.choice));
            break;
        }
        // Written to the file already: a second store on the same file reads it.
        EXPECT_TRUE(changed.contains(QVariantList{name}));
        Defaults again(temp.path());
        expectValue(c.key, readSetting(again, c.key), c.expected);
    }
}

// Walks the rows the panes are described by and fails for a key-bound row without a case, so a
// control added to paneSections also needs an entry in controlCases. Rows without a key and
// previews are passed over.
TEST_F(SettingsWindowTest, TheCasesAboveCoverEveryKeyBoundControl)
{
    // Holds pairs of pane and key, so a key tested on one pane does not count as tested on
    // another.
    std::set<std::pair<int, Key>> tested;
    for (const ControlCase& c : controlCases)
        tested.insert({c.pane, c.key});
    for (int pane = 0; pane < int(panes.size()); ++pane)
        for (const Section& section : paneSections[std::size_t(pane)])
            for (const Row& row : section.rows)
                if (row.key && row.control != Control::preview) {
                    EXPECT_TRUE(tested.count({pane, *row.key})) << keyName(*row.key).toStdString();
                }
}

// The values are set before the windows open, to check the first display. Three of the windows
// then stay open while the store is edited again, to check that they follow without being
// reopened.
TEST_F(SettingsWindowTest, ControlsShowTheStoredValueAndFollowOutsideEdits)
{
    store().setValue("peek", "ctrlshift");
    store().setValue("thickness", 3.0);
    store().setValue("clip", "pink");
    store().setValue("breeze", false);
    store().setValue("festival", "nonsense"); // an unknown festival reads as none
    store().setValue("font", "NoSuchFont");   // an unknown font reads as the default

    auto general = open(generalPane);
    EXPECT_EQ(control<QComboBox>(*general, "peek")->currentText(), "Ctrl+Shift");
    // Volume was not set above, so the slider stands at its default, 0.6 of the way along; one
    // step either way is allowed for rounding.
    EXPECT_NEAR(control<QSlider>(*general, "volume")->value(), 0.6 * sliderSteps, 1);

    auto string = open(stringPane);
    // The arguments are the value and the two ends of the track: 3.0 between 1.2 and 4.0 lies 1.8
    // / 2.8, about 64%, of the way along.
    EXPECT_EQ(control<QSlider>(*string, "thickness")->value(), sliderPosition(3.0, 1.2, 4.0));
    // stringColor was left unset, so this is the default. The same goes for `frame` below, until
    // it is edited.
    EXPECT_EQ(control<Swatches>(*string, "stringColor")->selection(), "twine");

    auto photos = open(photosPane);
    EXPECT_EQ(control<Swatches>(*photos, "clip")->selection(), "pink");
    EXPECT_EQ(control<QComboBox>(*photos, "font")->currentText(), "Kalam");
    EXPECT_EQ(control<QComboBox>(*photos, "frame")->currentText(), "Instant");

    auto moments = open(momentsPane);
    EXPECT_FALSE(control<ToggleSwitch>(*moments, "breeze")->isChecked());
    EXPECT_EQ(control<QComboBox>(*moments, "festival")->currentText(), "Off");

    // Edited from outside (another window, or the file by hand) while the window is open.
    store().setValue("frame", "classic");
    store().setValue("clip", "blue");
    store().setValue("breeze", true);
    store().setValue("thickness", 99.0); // beyond the accepted range: the default
    EXPECT_EQ(control<QComboBox>(*photos, "frame")->currentText(), "Classic");
    EXPECT_EQ(control<Swatches>(*photos, "clip")->selection(), "blue");
    EXPECT_TRUE(control<ToggleSwitch>(*moments, "breeze")->isChecked());
    // The stored 99.0 is read as the default, 2.2, and not clamped to 4.0. sliderPosition alone
    // would clamp it, so the fallback has to come before the value reaches the slider.
    EXPECT_EQ(control<QSlider>(*string, "thickness")->value(), sliderPosition(2.2, 1.2, 4.0));
    // Showing a value is not choosing it: nothing was written back.
    EXPECT_EQ(store().value("thickness").toDouble(), 99.0);
}

// Positions are whole numbers from 0 to sliderSteps. The value 2.6 is the middle of the track, as
// 1.2 + 2.8 / 2 = 2.6, while 0.5 and 9.0 lie outside it and stick to the ends.
TEST(SettingsSlider, MapsTheWholeTrackOntoTheSliderRangeAndClampsValuesBeyondIt)
{
    struct Case
    {
        double value;
        int position;
    } cases[] = {{1.2, 0}, {4.0, sliderSteps}, {2.6, sliderSteps / 2}, {0.5, 0}, {9.0, sliderSteps}};
    for (const Case& c : cases)
        EXPECT_EQ(sliderPosition(c.value, 1.2, 4.0), c.position) << c.value;
    // A position turned into a value and back must come out unchanged, or a slider could shift
    // when it is set from the value it has just stored.
    for (int position : {0, 1, 437, sliderSteps})
        EXPECT_EQ(sliderPosition(sliderValue(position, 0.15, 1.0), 0.15, 1.0), position);
}

// A key that opens or closes a row, and the row it greys. `closed` and `open` are stored values of
// that key, which need not be a switch: lights is a choice, closed by "off".
struct GateCase
{
    int pane;
    Key gate;
    const char* control; // the greyed control
    QVariant closed;
    // Also what the store must hold after the gate is opened from the window, hence "sunset" for
    // lights, the value behind the entry "On at sunset".
    QVariant open;
};

// A round closes the gate in the store, opens it by hand in the window, then closes it again from
// the store, and looks at the greyed control after each step.
TEST_F(SettingsWindowTest, GreyedRowsKeepTheirValueAndComeBackAsSoonAsTheirSwitchOpens)
{
    const GateCase cases[] = {
        {generalPane, Key::sounds, "volume", false, true},
        {stringPane, Key::lights, "lightColor", QStringLiteral("off"), QStringLiteral("sunset")},
        {momentsPane, Key::breeze, "breezeStrength", false, true},
    };
    // Differs from the default of 0.6, so finding 0.3 at the end shows that the value was kept and
    // not reset.
    store().setValue("volume", 0.3);
    store().setValue("lightColor", "multi");
    store().setValue("breezeStrength", 0.9);
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.control);
        store().setValue(keyName(c.gate), c.closed);
        auto window = open(c.pane);
        // Asked for as a plain QWidget because two of the greyed controls are sliders and one is a
        // combo box.
        QWidget* greyed = control<QWidget>(*window, c.control);
        ASSERT_TRUE(greyed);
        // isEnabled is also false when a parent is disabled, so it makes no difference whether the
        // control or its whole row is greyed.
        EXPECT_FALSE(greyed->isEnabled());
        // The controls that open the gate stay usable.
        QWidget* gate = control<QWidget>(*window, keyName(c.gate));
        EXPECT_TRUE(gate->isEnabled());

        // Opened from the window itself.
        if (auto* toggle = qobject_cast<ToggleSwitch*>(gate))
            QTest::mouseClick(toggle, Qt::LeftButton);
        else
            pick(qobject_cast<QComboBox*>(gate), "On at sunset");
        EXPECT_EQ(readSetting(store(), c.gate), c.open);
        EXPECT_TRUE(greyed->isEnabled());

        // Closed from outside.
        store().setValue(keyName(c.gate), c.closed);
        // No events are run between the write and this check, so the greying has to happen within
        // setValue.
        EXPECT_FALSE(greyed->isEnabled());
    }
    // Greying never touched the values.
    EXPECT_DOUBLE_EQ(readReal(store(), Key::volume), 0.3);
    EXPECT_EQ(readText(store(), Key::lightColor), "multi");
    EXPECT_DOUBLE_EQ(readReal(store(), Key::breezeStrength), 0.9);
    // The lights round ended with the gate closed, so this new window shows the kept colour in a
    // combo box that is greyed.
    auto string = open(stringPane);
    EXPECT_EQ(control<QComboBox>(*string, "lightColor")->currentText(), "Colourful");
}

TEST_F(SettingsWindowTest, UnknownLightsReadAsOffAndGreyTheLightColour)
{
    store().setValue("lights", "disco");
    auto window = open(stringPane);
    EXPECT_EQ(control<QComboBox>(*window, "lights")->currentText(), "Off");
    EXPECT_FALSE(control<QWidget>(*window, "lightColor")->isEnabled());
}

// Whether the swatch row shows the accent colour just below circle `index`, where the ring goes
// (within a little of it: the ring's edge is smoothed into the background).
bool ringed(Swatches* swatches, int index)
{
    // The picture is in device pixels and circle() in the widget's own coordinates, so the point
    // read below is scaled first: at a ratio of 2, (20, 30) is read at (40, 60).
    const QImage image = swatches->grab().toImage();
    const QRectF c = swatches->circle(index);
    // From the circle's centre to the middle of the ring's stroke: the radius, the gap, then half
    // the ring's width. Aiming at the middle keeps clear of the smoothed edges.
    const double out = c.width() / 2 + Swatches::ringGap + Swatches::ringWidth / 2;
    const QColor seen =
        image.pixelColor(((c.center() + QPointF(0, out)) * image.devicePixelRatio()).toPoint());
    const QColor accent = swatches->palette().color(QPalette::Highlight);
    // Adds up the differences in red, green and blue. Differences of 10, 15 and 10 make 35 and
    // count as the accent; 20 in each makes 60 and does not.
    return std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) +
               std::abs(seen.blue() - accent.blue()) <
           40;
}

// One click has to reach three places: the store, the row's selection and the painted ring, which
// must also leave the old circle.
TEST_F(SettingsWindowTest, ASwatchClickWritesItsIdAndMovesTheRing)
{
    auto window = open(photosPane);
    auto* clips = control<Swatches>(*window, "clip");
    ASSERT_TRUE(clips);
    ASSERT_EQ(clips->count(), 6);
    // Positions in the row. The id check below confirms mint's; wood's is borne out by the ring
    // and the tip.
    const int wood = 0, mint = 3;
    ASSERT_EQ(clips->id(mint), "mint");
    EXPECT_EQ(clips->selection(), "wood");
    EXPECT_TRUE(ringed(clips, wood));
    EXPECT_FALSE(ringed(clips, mint));

    clickSwatch(clips, "mint");
    EXPECT_EQ(readText(store(), Key::clip), "mint");
    EXPECT_EQ(clips->selection(), "mint");
    EXPECT_TRUE(ringed(clips, mint));
    EXPECT_FALSE(ringed(clips, wood));

    // Between two circles is no swatch: a click there changes nothing.
    const QRectF a = clips->circle(0), b = clips->circle(1);
    // Aims halfway across the gap between the first two circles, at the height of their centres.
    // Neither of them is mint, so a hit on either would change the stored id.
    QTest::mouseClick(clips, Qt::LeftButton, {},
                      QPointF((a.right() + b.left()) / 2, a.center().y()).toPoint());
    EXPECT_EQ(readText(store(), Key::clip), "mint");

    EXPECT_EQ(clips->tip(mint), "Mint");
    EXPECT_EQ(clips->tip(wood), "Wood");
}

TEST_F(SettingsWindowTest, ReopensOnThePaneLastChosen)
{
    {
        // Nothing has been stored yet, so the window opens on the general pane. The block destroys
        // this window before the next one opens, which leaves the store as the way the pane is
        // remembered.
        auto window = open();
        EXPECT_EQ(window->pane(), generalPane);
        clickRow(window->sidebar(), photosPane);
        EXPECT_EQ(window->pane(), photosPane);
        EXPECT_EQ(window->view()->findChild<QLabel*>("paneTitle")->text(), "Photos");
        // The window is still open here, so the pane is stored when it is chosen and not when the
        // window closes.
        EXPECT_EQ(readInteger(store(), Key::settingsTab), photosPane);
    }
    auto again = open();
    EXPECT_EQ(again->pane(), photosPane);
    EXPECT_EQ(again->sidebar()->currentRow(), photosPane);
    EXPECT_EQ(again->view()->findChild<QLabel*>("paneTitle")->text(), "Photos");
    EXPECT_TRUE(control<Swatches>(*again, "clip"));

    // A pane number edited out of range by hand opens the first pane.
    store().setValue("settingsTab", 12);
    EXPECT_EQ(open()->pane(), generalPane);
}

TEST_F(SettingsWindowTest, EachPaneShowsItsOwnHeader)
{
    const QStringList titles{"General", "String", "Photos", "Moments", "About"};
    auto window = open();
    for (int pane = 0; pane < int(titles.size()); ++pane) {
        clickRow(window->sidebar(), pane);
        // The labels are looked up again after each click, so the test holds whether or not a
        // change of pane rebuilds them.
        EXPECT_EQ(window->view()->findChild<QLabel*>("paneTitle")->text(), titles[pane]);
        EXPECT_FALSE(window->view()->findChild<QLabel*>("paneBlurb")->text().isEmpty());
    }
}

// The switch has to show what the login item says after a request, not what was clicked. The parts
// cover accepted requests, a refused "on", and a refused "off" in a window opened with the item
// already on.
TEST_F(SettingsWindowTest, LoginSwitchShowsWhatTheDesktopReports)
{
    // Accepted: on, then off again.
    auto window = open(generalPane);
    auto* toggle = control<ToggleSwitch>(*window, "login");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isChecked());
    // Covers both accepted clicks, so a login value written to the store even for a moment would
    // be counted.
    QSignalSpy stored(&store(), &Defaults::changed);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(login.on);
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(login.on);
    EXPECT_FALSE(toggle->isChecked());
    // One request for each click, holding the state that was wanted: bringing the switch in line
    // with the outcome must not send another.
    EXPECT_EQ(login.requests, (std::vector<bool>{true, false}));
    EXPECT_EQ(stored.count(), 0) << "the login item is never kept in the settings";

    // Refused: the switch flips back to what the desktop has.
    login.refuse = true;
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());

    // Already registered when the pane is built: it starts on, and a refused "off" keeps it on.
    login.on = true;
    // The fake sends no signal when `on` is set directly, so a new window is opened to read it.
    // `refuse` still holds from above and turns down the click that follows.
    auto reopened = open(generalPane);
    auto* on = control<ToggleSwitch>(*reopened, "login");
    EXPECT_TRUE(on->isChecked());
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_TRUE(on->isChecked());
}

// Uses a real XdgAutostart instead of the fake, so the refusal comes from the file system.
TEST_F(SettingsWindowTest, LoginSwitchFlipsBackWhenTheAutostartFolderIsReadOnly)
{
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir home;
    const QString folder = home.filePath("autostart");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The owner may list and enter the folder but not create files in it.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    XdgAutostart autostart(folder, "/usr/bin/strandel");
    // Built directly because `open` would pass the fake login item.
    SettingsWindow window(store(), autostart);
    window.showPane(generalPane);
    auto* toggle = window.view()->findChild<ToggleSwitch*>("login");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The same refusal for any user, root too: the autostart folder's place is taken by a file.
TEST_F(SettingsWindowTest, LoginSwitchFlipsBackWhenTheAutostartFolderCannotBeMade)
{
    QTemporaryDir home;
    const QString folder = home.filePath("autostart");
    QFile blocker(folder);
    // Opening for writing creates the file, empty. While it stands there, no folder of that name
    // can be made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostart autostart(folder, "/usr/bin/strandel");
    SettingsWindow window(store(), autostart);
    window.showPane(generalPane);
    auto* toggle = window.view()->findChild<ToggleSwitch*>("login");
    ASSERT_NE(toggle, nullptr);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(QFileInfo(folder).isFile()) << "the file in the way is left as it was";
    EXPECT_FALSE(store().contains("login"));
}

TEST_F(SettingsWindowTest, StartOverButtonsPostTheirNotificationsWithoutAsking)
{
    auto window = open(stringPane);
    // Listens on the shared centre while both buttons are clicked. The spy keeps the posts in
    // click order, with the notification's name as the first argument.
    QSignalSpy posted(&Notifications::center(), &Notifications::posted);
    QTest::mouseClick(control<QPushButton>(*window, "removeNails"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(*window, "resetString"), Qt::LeftButton);
    ASSERT_EQ(posted.count(), 2);
    EXPECT_EQ(posted[0][0].toString(), Notifications::removeNails);
    EXPECT_EQ(posted[1][0].toString(), Notifications::resetString);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pane(), stringPane);
    EXPECT_EQ(control<QPushButton>(*window, "removeNails")->text(), "Remove All Nails");
    EXPECT_EQ(control<QPushButton>(*window, "resetString")->text(), "Reset String");
}

// The checks for absence would also pass on an empty pane, which is why two of the pane's own
// switches are looked for first.
TEST_F(SettingsWindowTest, MomentsPaneHasNoOnThisDayRow)
{
    auto window = open(momentsPane);
    // The pane is there with its own rows...
    EXPECT_TRUE(control<ToggleSwitch>(*window, "breeze"));
    EXPECT_TRUE(control<ToggleSwitch>(*window, "birthdays"));
    // ...but nothing of On this day: no control, no label, no footer.
    EXPECT_FALSE(control<QWidget>(*window, "onThisDay"));
    const QList<QLabel*> labels = window->view()->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        EXPECT_FALSE(label->text().contains("On this day", Qt::CaseInsensitive))
            << label->text().toStdString();
        EXPECT_FALSE(label->text().contains("earlier year")) << label->text().toStdString();
    }
}

TEST_F(SettingsWindowTest, HandwritingPreviewFollowsTheFontPicker)
{
    auto window = open(photosPane);
    auto* preview = control<HandwritingPreview>(*window, "fontPreview");
    ASSERT_TRUE(preview);
    // fontName is the stored value, style included, while the family and the picker's entry leave
    // the style out: "Kalam-Regular" against "Kalam".
    EXPECT_EQ(preview->fontName(), "Kalam-Regular");
    EXPECT_EQ(preview->sampleFont().family(), "Kalam");
    // Compared with what handwriting gives for the same font and not with 24 itself, so the test
    // does not depend on how that function sizes a font.
    EXPECT_DOUBLE_EQ(preview->sampleFont().pointSizeF(), handwriting(24, "Kalam-Regular").pointSizeF());
    pick(control<QComboBox>(*window, "font"), "Caveat");
    EXPECT_EQ(preview->fontName(), "Caveat-Regular");
    EXPECT_EQ(preview->sampleFont().family(), "Caveat");
    EXPECT_EQ(preview->sampleFont(), handwriting(24, "Caveat-Regular"));
}

TEST_F(SettingsWindowTest, AboutShowsTheVersionWithItsBuildNumber)
{
    auto window = open(aboutPane);
    auto* version = control<QLabel>(*window, "version");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), appVersion());
    // The compiler joins STRANDEL_VERSION and " (" into one literal, so the macro must expand to a
    // quoted string. With "1.2" the label has to start with "1.2 (".
    EXPECT_TRUE(version->text().startsWith(QStringLiteral(STRANDEL_VERSION " (")));
    // Wants two or more numbers joined by dots, then a build number in brackets: "1.2 (34)"
    // matches, "1 (34)" and "1.2" do not.
    EXPECT_TRUE(QRegularExpression(R"(^\d+(\.\d+)+ \(\d+\)$)").match(version->text()).hasMatch())
        << version->text().toStdString();
}

// Just the end of a path is compared, since the folder before it depends on where the tests run.
// The target must also exist.
TEST_F(SettingsWindowTest, AboutLinksOpenTheReadmeThePrivacyNoteAndTheFontsFolder)
{
    struct Case
    {
        const char* button;
        const char* endsWith;
    } cases[] = {
        {"writeToUs", "/README.md"},
        {"privacyPolicy", "/Help/privacy.md"},
        {"showLicences", "/Fonts"},
    };
    // The guard in SetUp ended with it, so the variable is set aside again, this time until the
    // buttons have been clicked.
    const ScopedEnv own("STRANDEL_RESOURCES", std::nullopt);
    auto window = open(aboutPane);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // New for each button, so the list holds what that button opened and nothing from the one
        // before.
        Opened opened;
        QTest::mouseClick(control<QPushButton>(*window, c.button), Qt::LeftButton);
        ASSERT_EQ(opened.urls.size(), 1);
        const QString path = opened.urls[0].toLocalFile();
        EXPECT_TRUE(path.endsWith(c.endsWith)) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
}

// Points the resources at a folder holding just an empty README.md. The privacy note and the fonts
// folder are missing there, so of the three clicks the first alone may open something; falling
// back to copies elsewhere would show as extra URLs in the shared list.
TEST_F(SettingsWindowTest, AboutLinksPreferTheInstalledReadmeAndOpenNothingThatIsMissing)
{
    QTemporaryDir resources;
    const ScopedEnv installed("STRANDEL_RESOURCES", resources.path().toUtf8());
    QFile readme(resources.filePath("README.md"));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.close();
    auto window = open(aboutPane);
    Opened opened;
    QTest::mouseClick(control<QPushButton>(*window, "writeToUs"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(*window, "privacyPolicy"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(*window, "showLicences"), Qt::LeftButton);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toLocalFile(), QFileInfo(resources.filePath("README.md")).absoluteFilePath());
}

// Draws each symbol in white and measures how much of the picture it covers, so neither a blank
// picture nor a solid block passes.
TEST(SettingsSymbols, EverySymbolIsDrawnWithoutAnIconTheme)
{
    for (const SymbolName& s : symbolNames) {
        SCOPED_TRACE(std::string(s.themeName));
        const QImage image = symbolPixmap(s.symbol, 40, Qt::white, 1).toImage();
        // Counts pixels more than half opaque. Alpha is what matters here, so faint edge smoothing
        // is left out of the count.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        const double share = double(inked) / (image.width() * image.height());
        // In a 40 by 40 picture, 1600 pixels, these two bounds let through 161 to 1279 inked ones.
        EXPECT_GT(share, 0.1);
        EXPECT_LT(share, 0.8);
    }
}

// Goes through the panes with the sidebar and measures the visible widgets of the view against the
// area to the right of it. On request it also saves a picture of each pane.
TEST_F(SettingsWindowTest, EveryPaneFitsTheWindowWidthWithNothingCutOff)
{
    auto window = open();
    EXPECT_EQ(window->size(), QSize(SettingsWindow::fixedWidth, SettingsWindow::fixedHeight));
    EXPECT_EQ(window->windowTitle(), "Strandel Settings");
    EXPECT_EQ(window->sidebar()->width(), Sidebar::fixedWidth);
    // Names the folder for the pictures; unset or empty means none are taken. The folder must
    // already exist, because a save that fails also fails the test.
    const QByteArray shots = qgetenv("STRANDEL_SETTINGS_SHOTS");
    for (int pane = 0; pane < int(panes.size()); ++pane) {
        SCOPED_TRACE(pane);
        clickRow(window->sidebar(), pane);
        // Lets pending layout work run, so the sizes measured below belong to the pane now on
        // show.
        QApplication::processEvents();
        const QRect area(Sidebar::fixedWidth, 0, SettingsWindow::fixedWidth - Sidebar::fixedWidth,
                         SettingsWindow::fixedHeight);
        const QList<QWidget*> widgets = window->view()->findChildren<QWidget*>();
        for (const QWidget* w : widgets) {
            // A hidden widget may still have a size and place from before it was laid out, so it
            // is not measured.
            if (!w->isVisibleTo(window.get())) continue;
            // A widget's position is relative to its parent, so it is mapped to the window before
            // being compared with the area.
            const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
            EXPECT_GE(r.left(), area.left()) << w->metaObject()->className();
            // QRect::right() is left + width - 1 for both rectangles, so a widget that ends flush
            // with the window's edge passes.
            EXPECT_LE(r.right(), area.right()) << w->metaObject()->className();
            // Text is never squeezed below what it needs.
            if (auto* label = qobject_cast<const QLabel*>(w); label && !label->wordWrap()) {
                // Labels that wrap are left out because a narrow one breaks onto more lines
                // instead of losing text.
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        }
        if (!shots.isEmpty()) {
            const QString file = QStringLiteral("%1/pane-%2.png").arg(QString::fromUtf8(shots)).arg(pane);
            EXPECT_TRUE(window->grab().save(file));
        }
    }
}

} // namespace

#include "test_settings_window.moc"

namespace {

TEST_F(SettingsWindowTest, WithoutATrayTheWindowCarriesTheStringsCommands)
{
    // The constructor's third argument, left out by `open`, is what gives the window its commands.
    EXPECT_EQ(open()->commands(), nullptr);

    auto window = std::make_unique<SettingsWindow>(store(), login, true);
    window->show();
    WindowCommands* commands = window->commands();
    ASSERT_NE(commands, nullptr);
    EXPECT_TRUE(commands->isVisible());
    const QMenu* menu = commands->menu();
    ASSERT_NE(menu, nullptr);

    // Each item says its command once; the state items follow the store when the menu opens.
    struct Case
    {
        const char* item;
        // The signal the item must send, as a member pointer, so one loop can spy on a different
        // signal for each item.
        void (WindowCommands::*chosen)();
    } cases[] = {
        {"Find My String", &WindowCommands::findStringChosen},
        {"Add Photos…", &WindowCommands::addPhotosChosen},
        {"Keep String in Front of Windows", &WindowCommands::keepInFrontChosen},
        {"Hide String", &WindowCommands::hideChosen},
        {"Quit Strandel", &WindowCommands::quitChosen},
    };
    for (const Case& c : cases) {
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(c.item)) action = a;
        // Stops the test when no item has this text, as the trigger below would otherwise go
        // through a null pointer.
        ASSERT_NE(action, nullptr) << c.item;
        QSignalSpy spy(commands, c.chosen);
        action->trigger();
        EXPECT_EQ(spy.count(), 1) << c.item;
    }

    store().setValue(keyName(Key::hidden), true);
    store().setValue(keyName(Key::onTop), true);
    // Sent by hand in place of opening a real popup; the items are brought up to date on this
    // signal.
    emit commands->menu()->aboutToShow();
    // The item names what choosing it would do, so with the string hidden it offers to show it.
    EXPECT_EQ(commands->hideItem->text(), "Show String");
    EXPECT_TRUE(commands->onTopItem->isChecked());
    // It takes no room from the panes: the window keeps its size.
    EXPECT_EQ(window->size(), QSize(SettingsWindow::fixedWidth, SettingsWindow::fixedHeight));
}

} // namespace
