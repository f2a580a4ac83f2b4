#include "app/app.h"

#include "almanac/sky.h"
#include "almanac/sound.h"
#include "app/on_this_day.h"
#include "app/on_this_day_job.h"
#include "app/tray_menu.h"
#include "cards/fonts.h"
#include "interaction/lift_controller.h"
#include "interaction/photo_imports.h"
#include "platform/desktop.h"
#include "platform/heap.h"
#include "platform/login_item.h"
#include "platform/start_trace.h"
#include "platform/window_system.h"
#include "scene/layers.h"
#include "scene/sprites.h"
#include "store/config.h"
#include "store/defaults.h"
#include "store/library.h"
#include "store/pictures_folder.h"
#include "store/resources.h"
#include "store/settings_table.h"
#include "string/frame_rate.h"
#include "string/view/string_view.h"
#include "windows/edit_view.h"
#include "windows/settings_window.h"
#include "windows/swatches.h"
#include "windows/welcome_window.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QScreen>
#include <QTimeZone>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>

App::App(Desktop& desktop, WindowSystem& windows, QObject* parent)
    : App(desktop, windows, std::make_unique<XdgAutostart>(), parent)
{
}

App::App(Desktop& desktop, WindowSystem& windows, std::unique_ptr<LoginItem> login, QObject* parent)
    : QObject(parent), desktop_(desktop), login_(std::move(login)), windows_(windows)
{
    connect(&timer_, &QTimer::timeout, this, &App::tick);
    trimLater_.setSingleShot(true);
    connect(&trimLater_, &QTimer::timeout, this, [this] {
        if (asleep) trimHeap();
    });
    // A test-only window into the program's state: the end-to-end tests read it instead of
    // guessing from pixels. Nothing is written unless the variable is set.
    statusFile_ = qEnvironmentVariable("STRANDEL_STATUS_FILE");
    // A measuring script that reads only the first frame and the cards asks for fewer writes,
    // so that what it measures is the program's own work.
    bool given = false;
    const int gap = qEnvironmentVariableIntValue("STRANDEL_STATUS_GAP_MS", &given);
    if (given && gap > 0) statusGapMs_ = gap;
}

App::~App()
{
    // The secondary windows are top-level widgets of their own; they go with the application.
    delete settingsWin.data();
    delete editWin.data();
    delete welcomeWin.data();
}

namespace {

/// Whether a print on the string is still developing: its few redraws are timed by the clock.
bool developing(const StringState& s)
{
    return s.lastDevStep < Photo::developSteps * int(s.photos.size());
}

} // namespace

void App::applicationDidFinishLaunching(std::unique_ptr<PhotoDecoding> decoding)
{
    // The photos' pictures are decoded on worker threads while the window is made.
    if (!decoding) decoding = StringView::startDecoding(Library::load());
    registerFonts();
    cfg(); // registers the defaults and takes the first snapshot
    StartTrace::mark(QStringLiteral("settings read"));
    Sound::load();
    StartTrace::mark(QStringLiteral("sounds made"));

    createStringWindow(std::move(decoding));
    StartTrace::mark(QStringLiteral("string window made"));
    buildMenu();
    StartTrace::mark(QStringLiteral("tray menu built"));
    readKeys();
    applyVisibility();
    StartTrace::mark(QStringLiteral("string window shown"));
    // The window manager maps the window meanwhile.
    if (view->isVisible()) view->prepareFrame();
    StartTrace::mark(QStringLiteral("cards made"));
    setRate(FrameRate::full);

    connect(&Defaults::shared(), &Defaults::changed, this, &App::settingsChanged, Qt::QueuedConnection);
    auto watchScreen = [this](QScreen* screen) {
        if (screen)
            connect(screen, &QScreen::availableGeometryChanged, this, &App::refitToScreen,
                    Qt::UniqueConnection);
    };
    watchScreen(QGuiApplication::primaryScreen());
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this, watchScreen](QScreen* s) {
        watchScreen(s);
        refitToScreen();
    });

    // The photo of the day is looked for every few minutes; it comes at most once a day.
    photoLibrary_ = std::make_unique<PicturesFolder>();
    otdJob_ = std::make_unique<OnThisDayJob>(*photoLibrary_, *view, Defaults::shared(),
                                             [this] { return desktop_.now(); });
    otdTimer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&otdTimer_, &QTimer::timeout, this, &App::onThisDay);
    otdTimer_.start(OnThisDay::intervalSeconds * 1000);

    // The first launch introduces the string and asks about lights, samples and login; the
    // location and the photo of the day wait for that answer. Later launches look at once.
    if (readFlag(Defaults::shared(), Key::welcomed)) {
        requestLocationIfNeeded();
        QTimer::singleShot(OnThisDay::launchDelaySeconds * 1000, this, &App::onThisDay);
    } else {
        showWelcome();
    }
}

void App::onThisDay()
{
    // Built but switched off: with the switch off nothing is asked of the Pictures folder.
    if (!onThisDayReady || !otdJob_) return;
    otdJob_->run(cfg().onThisDay && readFlag(Defaults::shared(), Key::welcomed));
}

void App::createStringWindow(std::unique_ptr<PhotoDecoding> decoding)
{
    view = std::make_unique<StringView>(desktop_);
    StringView* v = view.get();
    // STRANDEL_TURNED_CARDS_MB=N gives the turned cards' images a budget of N MB instead, to
    // measure what another would cost and save.
    if (const int mb = qEnvironmentVariableIntValue("STRANDEL_TURNED_CARDS_MB"); mb > 0)
        v->renderer().turnedCards().setBudget(qint64(mb) << 20);
    v->setWindowTitle(QStringLiteral("Strandel"));
    v->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                      Qt::WindowStaysOnBottomHint | Qt::NoDropShadowWindowHint);
    v->setAttribute(Qt::WA_TranslucentBackground);
    v->setAttribute(Qt::WA_ShowWithoutActivating);
    v->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    QScreen* screen = QGuiApplication::primaryScreen();
    v->setGeometry(stringFrame(screen ? std::optional(screen->availableGeometry()) : std::nullopt));
    v->winId(); // the native window exists from here on; its level is set before it is shown
    windows_.makeDesktopWindow(v->windowHandle());
    v->lift().setWindowSystem(&windows_);
    connect(v, &StringView::drawnRegionChanged, this, &App::updateInputShape);
    connect(v, &StringView::frameWanted, this, &App::wake);
    connect(&desktop_, &Desktop::activity, this, &App::wake);
    connect(v, &StringView::framePainted, this, &App::firstFramePainted, Qt::SingleShotConnection);
    view->setup(std::move(decoding));
    updateInputShape();
}

void App::firstFramePainted()
{
    firstFrameMs_ = StartTrace::sinceProcessStart();
    firstFrameEpochMs_ = double(QDateTime::currentMSecsSinceEpoch());
    StartTrace::mark(QStringLiteral("first frame painted (%1 photos)").arg(view->state().photos.size()));
    writeStatus();
    Sound::prepareOutput();
    // Start-up leaves freed pages behind (the decoders' buffers, the cards rendered at density 2
    // before they were brought to the screen's): they go back once the string has settled.
    QTimer::singleShot(trimAfterStartMs, this, [this] { trimHeap(); });
}

void App::trimHeap()
{
    QElapsedTimer took;
    took.start();
    Heap::trim();
    trimmed_.start();
    StartTrace::mark(QStringLiteral("heap trimmed in %1 µs (%2 turned cards kept)")
                         .arg(took.nsecsElapsed() / 1000)
                         .arg(view->renderer().turnedCards().count()));
}

void App::refitToScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    view->setGeometry(stringFrame(screen ? std::optional(screen->availableGeometry()) : std::nullopt));
    view->layoutRope();
}

void App::updateInputShape()
{
    if (view && view->windowHandle()) windows_.setInputShape(view->windowHandle(), view->drawnRegion());
}

void App::readKeys()
{
    peekKeys = peekModifiers(cfg().peek);
    keepInFront = readFlag(Defaults::shared(), Key::onTop);
}

void App::applyVisibility()
{
    if (readFlag(Defaults::shared(), Key::hidden)) {
        view->hide();
    } else {
        view->show();
        windows_.makeDesktopWindow(view->windowHandle());
        setInFront(inFront_);
        updateInputShape();
    }
}

void App::setInFront(bool front)
{
    inFront_ = front;
    windows_.setInFront(view->windowHandle(), front);
    view->setInFront(front);
}

void App::setRate(double x)
{
    const int ms = int(std::lround(1000.0 / x));
    asleep = false;
    const bool armed = timer_.isActive() && (paced_ ? x >= FrameRate::full : timer_.interval() == ms);
    if (x == hz && armed) return;
    const bool changed = x != hz;
    hz = x;
    // Precise at full rate; below it the system may gather wake-ups.
    timer_.setTimerType(x >= FrameRate::full ? Qt::PreciseTimer : Qt::CoarseTimer);
    timer_.start(ms);
    paced_ = false;
    if (x >= FrameRate::full) {
        if (!paceClock_.isValid()) paceClock_.start();
        pacer_.start(x, double(paceClock_.nsecsElapsed()) / 1e6);
    }
    if (changed) writeStatus();
}

void App::paceNextFrame()
{
    // A whole-millisecond timer can't keep 60 a second: the pacer waits 16 or 17 ms, counting
    // from when this frame was due, so the timer keeps the rate on average.
    if (hz < FrameRate::full || asleep || !paceClock_.isValid()) return;
    timer_.start(pacer_.next(double(paceClock_.nsecsElapsed()) / 1e6));
    paced_ = true;
}

void App::sleepUntilActivity()
{
    // A quiet string has nothing to show until the user does something, a window moves or the
    // clock turns over, and the desktop says when the first two happen. So instead of looking
    // `hz` times a second it looks every `sleepMs` and is woken by `wake()` in between. What the
    // scene clock watches without input (the day, night, the user going idle after 40 s) is
    // not hurried by a second or two, and each wake-up of an idle program costs about as much
    // as the little a quiet frame does.
    if (asleep) return;
    asleep = true;
    paced_ = false;
    // The cards at rest need only their images as they hang now, the next frame paints its own
    // buffer from scratch (see StringView::releaseFrame), and developed cards are made, so their
    // pictures can go until a card is made anew. The frames just drawn (a
    // swing's turned cards, a settings change's new cards) leave freed pages behind; a string
    // that goes quiet now and then hands them back at most every few seconds (a few seconds
    // after the last time, if that was just now).
    view->renderer().turnedCards().keepLastFrameOnly();
    view->releaseFrame();
    view->releasePictures();
    if (!trimmed_.isValid() || trimmed_.elapsed() >= trimEveryMs)
        trimHeap();
    else
        trimLater_.start(int(trimEveryMs - trimmed_.elapsed()));
    timer_.setTimerType(Qt::CoarseTimer);
    timer_.start(sleepMs);
}

void App::wake()
{
    if (!asleep) return;
    asleep = false;
    paced_ = false;
    // At once when the last frame is a frame's time ago, else when it would have come anyway:
    // input elsewhere on the desktop then costs no more frames than the quiet rate.
    const qint64 due = std::lround(1000.0 / hz) - (lastTick_.isValid() ? lastTick_.elapsed() : 0);
    timer_.start(int(std::max<qint64>(0, due)));
}

void App::switchDrawing()
{
    setDrawCaches(!drawCaches());
    if (view) view->update();
    wake();
    writeStatus();
}

void App::tick()
{
    // After a sleep the frame stands for all the time since the last one.
    const double since = lastTick_.isValid() ? double(lastTick_.restart()) / 1000.0 : 0;
    if (!lastTick_.isValid()) lastTick_.start();
    const double rate = since > 1.0 / hz ? std::max(1000.0 / sleepMs, 1 / since) : hz;

    const Qt::KeyboardModifiers mods = desktop_.modifiers();
    const double now = desktop_.uptime();

    const bool front = keepInFront || exactlyHeld(mods, peekKeys) || now < frontUntil;
    if (front != inFront_ && view->isVisible()) setInFront(front);

    if (altTap_.update(mods, now)) view->state().toggleNail();

    // Nothing to see: keep the clock and day fresh at 2 frames per second.
    // The lift window covers the whole screen while a card is up: the string still runs then.
    const StringState& s = view->state();
    const bool covered = !s.gesture.grabbed && !view->lift().active() &&
                         windows_.isCovered(view->windowHandle(), s.contentBox().toAlignedRect());
    bool quiet = false;
    if (!view->isVisible() || covered) {
        view->idleTick();
        setRate(FrameRate::hidden);
        quiet = true;
    } else {
        // Only the rate actually kept tells the view how much time a frame stands for: the
        // timer runs behind on a loaded machine, and a quiet string sleeps.
        setRate(view->tick(hz == FrameRate::quiet ? rate : hz));
        quiet = hz == FrameRate::quiet && !developing(s);
    }
    // A string in motion for long (a breeze, a hand at it) turns its cards' images over as it
    // goes, and the heap keeps the pages they leave free: they go back every few seconds.
    if (!quiet && trimmed_.isValid() && trimmed_.elapsed() >= trimMovingMs) trimHeap();
    // Find My String's few seconds in front end on time, not at the next activity.
    if (quiet && now >= frontUntil && desktop_.reportsActivity()) sleepUntilActivity();
    paceNextFrame();
    writeStatus(true);
}

void App::settingsChanged(const QString& key)
{
    const Setting* which = findSetting(key);
    if (!which) return; // not a key of this program: a person's own line in the file
    reloadConfig();
    switch (which->key) {
    case Key::sag:
        view->state().updateLength();
        break;
    case Key::lights:
        requestLocationIfNeeded();
        view->refreshClock(true);
        break;
    case Key::festival:
    case Key::lat:
    case Key::lon:
        // A new decoration, or the place the sunset is worked out for.
        view->refreshClock(true);
        break;
    case Key::peek:
    case Key::onTop:
        readKeys();
        break;
    default:
        // Everything else is read while drawing (colour, thickness, lights, frame, size, clips,
        // font, develop) or while the string moves (breeze, strength) or at the next sound.
        break;
    }
    if (which->key == Key::onThisDay && cfg().onThisDay) onThisDay(); // just switched on
    view->update();
    wake();
}

void App::requestLocationIfNeeded()
{
    // The sunset lights need a rough position. It comes from the time zone's reference city,
    // offline and without asking: nothing leaves the machine.
    Defaults& store = Defaults::shared();
    if (cfg().lights != u"sunset" || readSetting(store, Key::lat).isValid()) return;
    if (auto where = Sky::approximateLocation(QTimeZone::systemTimeZoneId())) {
        store.setValue(keyName(Key::lat), where->lat);
        store.setValue(keyName(Key::lon), where->lon);
    }
}

void App::applicationShouldHandleReopen()
{
    openSettings();
}

void App::applicationWillTerminate()
{
    // A picture still being read is cut off, not waited for: the way out takes a moment at most.
    PhotoImports::shared().cancelAll(std::chrono::milliseconds(500));
    // Record changes still pending (a resize, or a save that failed) are written now.
    if (view && view->state().clock.pendingSave) view->state().save();
}

namespace {

QJsonArray globalRect(const QWidget* w, const QRectF& r)
{
    const QRect g = QRectF(w->mapToGlobal(r.topLeft()), r.size()).toAlignedRect();
    return QJsonArray{g.x(), g.y(), g.width(), g.height()};
}

/// Where a window's controls (Settings, Welcome) are on the screen, by name: every visible widget that has
/// an object name (a control is named for its settings key), each swatch as "key/id" and each
/// sidebar row as "pane/N".
QJsonObject windowStatus(const QWidget& window)
{
    QJsonObject controls;
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    for (const QWidget* w : children) {
        if (w->objectName().isEmpty() || !w->isVisible()) continue;
        controls[w->objectName()] = globalRect(w, w->rect());
        if (const auto* swatches = qobject_cast<const Swatches*>(w))
            for (int i = 0; i < swatches->count(); ++i)
                controls[w->objectName() + u'/' + swatches->id(i)] = globalRect(w, swatches->circle(i));
        if (const auto* list = qobject_cast<const QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                controls[QStringLiteral("pane/%1").arg(i)] =
                    globalRect(list->viewport(), list->visualItemRect(list->item(i)));
    }
    return QJsonObject{{"window", QString::number(window.winId())}, {"controls", controls}};
}

} // namespace

void App::writeStatus(bool fromFrame)
{
    if (statusFile_.isEmpty() || !view) return;
    // Frames of a breeze or of a hand at the string move every card: writing each would cost
    // more than drawing it. From frames it is written at most 20 times a second, once a second
    // while nobody is near (a breeze's frames are what a measuring script times, and at four a
    // second the file took about a fifteenth of their cost); every STRANDEL_STATUS_GAP_MS
    // milliseconds instead when that is given (while nobody is near, still no more than once a
    // second). A frame left out is written a moment later, also when no frame follows it.
    const qint64 gapMs = view->unattended() ? std::max<qint64>(1000, statusGapMs_) : statusGapMs_;
    if (fromFrame && statusAge_.isValid() && statusAge_.elapsed() < gapMs) {
        if (!statusDue_) {
            statusDue_ = true;
            QTimer::singleShot(int(gapMs - statusAge_.elapsed()), this, [this] { writeStatus(); });
        }
        return;
    }
    statusDue_ = false;
    QJsonObject o;
    o["hz"] = hz;
    o["asleep"] = asleep;
    o["front"] = inFront_;
    o["visible"] = view->isVisible();
    const StringState& s = view->state();
    o["idle"] = s.clock.idle;
    if (s.rope.laidOut && showsHints(s)) {
        const QRectF heading = hintLines(s.rope.pts[Rope::middle]).heading;
        o["hint"] = globalRect(view.get(), heading);
    }
    o["toast"] = s.toast ? s.toast->text : QString();
    o["imports"] = PhotoImports::shared().pending();
    o["nails"] = int(s.rope.pins.size());
    o["window"] = QString::number(view->winId());
    // Where the fonts, samples and backdrop came from, and how many font files were registered.
    // (Looked for once: a breeze writes the file every second.)
    static const QString resources = resourceFolder();
    o["resources"] = resources;
    o["fonts"] = int(registeredFontFiles().size());
    QJsonArray cards;
    for (const auto& ph : s.photos) {
        const QPointF c = view->mapToGlobal(PhotoList::cardCenter(s.rope, *ph));
        cards.append(QJsonArray{qRound(c.x()), qRound(c.y()), qRound(ph->layout().size.width()),
                                qRound(ph->layout().size.height()), ph->showsBack()});
    }
    o["cards"] = cards;
    // When the first frame was painted: milliseconds since the process began (to the kernel's
    // clock tick) and the wall clock's milliseconds since 1970, for a script that noted when it
    // started the program.
    if (firstFrameMs_ >= 0)
        o["firstFrame"] =
            QJsonObject{{"ms", std::round(firstFrameMs_ * 10) / 10}, {"epochMs", firstFrameEpochMs_}};
    // Whether the scene draws from its image caches, and how many turned cards it keeps.
    o["caches"] = drawCaches();
    o["turnedCards"] = int(view->renderer().turnedCards().count());
    // Where the festival's ornaments hang (stars and lamps sway with the time of the frame).
    QJsonArray ornaments;
    if (s.rope.laidOut)
        for (QPointF at : ornamentSpots(s)) {
            const QPointF g = view->mapToGlobal(at);
            ornaments.append(QJsonArray{qRound(g.x()), qRound(g.y())});
        }
    o["ornaments"] = ornaments;
    // How many of each kind of particle are in the air, and the deepest snow on the string (in
    // tenths of a point, so the file changes when the count or the depth does, not every frame).
    int kinds[3] = {0, 0, 0};
    for (const Particle& q : s.particles.particles)
        ++kinds[int(q.kind)];
    o["particles"] = QJsonObject{{"confetti", kinds[0]}, {"snow", kinds[1]}, {"puff", kinds[2]}};
    o["settled"] = std::round(10 * *std::max_element(s.particles.snow.begin(), s.particles.snow.end())) / 10;
    if (const SettingsWindow* w = settingsWin.data(); w && w->isVisible()) o["settings"] = windowStatus(*w);
    // The editor's controls are named the same way (caption, note, save, …).
    if (const EditView* w = editWin.data(); w && w->isVisible()) o["editor"] = windowStatus(*w);
    if (const WelcomeView* w = welcomeWin.data(); w && w->isVisible()) o["welcome"] = windowStatus(*w);
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    if (json == lastStatus_) return;
    lastStatus_ = json;
    statusAge_.start();
    // Written beside and renamed over, so a reader never sees half a file; not synced to disk,
    // which would cost more than the frame that changed it (the file lives only as long as the
    // run that reads it).
    const QString part = statusFile_ + QStringLiteral(".part");
    QFile f(part);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(json) == json.size()) {
        f.close();
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(statusFile_).constData());
    }
}
