#pragma once

#include "app/frame_rules.h"
#include "string/frame_pacer.h"
#include "string/photo.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class Desktop;
class EditView;
class LoginItem;
class OnThisDayJob;
class PhotoDecoding;
class PhotoLibrary;
class SettingsWindow;
class StringView;
class TrayMenu;
class WelcomeView;
class WindowSystem;

/// The application: starts the program, owns the string window and its view, keeps the window
/// at the right level, runs the frame timer that drives the scene, and carries the tray menu and
/// its commands.
///
/// There is no main window and no taskbar entry; the string and the tray icon are the program's
/// only permanent interface.
class App : public QObject
{
    Q_OBJECT

public:
    /// `login` is the desktop's login item (the XDG autostart entry unless a test gives one).
    App(Desktop& desktop, WindowSystem& windows, QObject* parent = nullptr);
    App(Desktop& desktop, WindowSystem& windows, std::unique_ptr<LoginItem> login, QObject* parent = nullptr);
    ~App() override;

    /// The start-up sequence, once the event loop is about to run. The photos' pictures come
    /// from `decoding` when it is given (started early), else their decoding starts here.
    void applicationDidFinishLaunching(std::unique_ptr<PhotoDecoding> decoding = nullptr);
    /// The user started the program again: a second launch hands over to this one.
    void applicationShouldHandleReopen();
    /// Writes pending changes before the process ends.
    void applicationWillTerminate();

    /// The frame timer's action.
    void tick();
    /// Re-arms the frame timer at `x` frames per second (precise at 60, coarse below).
    void setRate(double x);
    /// A quiet frame: the timer waits up to a second, unless `wake()` comes first.
    void sleepUntilActivity();
    /// At the full rate: re-arms the timer for the next frame, counted from when this one was due.
    void paceNextFrame();
    /// Input or a window change on the desktop, or the view wants a frame: end a sleep.
    void wake();
    /// Switches the scene between drawing from its image caches and drawing afresh, and
    /// redraws the whole string window.
    void switchDrawing();
    void readKeys();
    void applyVisibility();
    /// The store says `key` changed: reload the snapshot and refresh what depends on that key.
    void settingsChanged(const QString& key);

    // --- Tray menu commands.
    void buildMenu();
    void menuWillOpen();
    /// How long Find My String keeps the string in front, seconds.
    static constexpr double findSeconds = 8;
    void findString();
    /// Asks for image files and hangs them along the middle of the string.
    void addPhotos();
    /// Hangs `files` in order from the middle of the string, 150 points apart, showing the
    /// string first when it is hidden (what Add Photos does with the files chosen).
    void hangFiles(const QStringList& files);
    /// Files the program was started with ("Open With"), here or by a second start: taken as a
    /// drop of them on the middle of the string (image files only, as many as there is room
    /// for, side by side), showing the string first when it is hidden.
    void openFiles(const QStringList& files);
    void toggleOnTop();
    void toggleHidden();
    /// Opens the Settings window, or brings it forward when it is open already.
    void openSettings();
    void about();
    /// Opens the Caption & Note window for the photo `id`, closing (without saving) any editor
    /// that is open. Save writes the words back, re-renders the card and saves the records.
    void edit(const PhotoId& id);
    /// Opens the first-launch window (or brings it forward); its button runs `startWelcomed`.
    void showWelcome();
    /// The welcome window's start: stores the choices, marks the program welcomed, registers the
    /// login item and hangs samples on an empty string as asked, closes the window, then looks up
    /// the rough location, runs the photo-of-the-day job and finds the string.
    void startWelcomed(bool lights, bool otd, bool login, bool samples);
    /// The photo-of-the-day look: safe to call any time; returns at once while the job is
    /// switched off, which it is in this build (see on_this_day.h).
    void onThisDay();
    /// The timer that looks for the photo of the day every few minutes.
    const QTimer& onThisDayTimer() const { return otdTimer_; }

    std::unique_ptr<StringView> view; ///< the string window (the view is its own top-level window)
    std::unique_ptr<TrayMenu> tray;
    QPointer<SettingsWindow> settingsWin; ///< while the Settings window is open (it deletes itself on close)
    QPointer<EditView> editWin;           ///< while a Caption & Note window is open (likewise)
    QPointer<WelcomeView> welcomeWin;     ///< while the welcome window is open (likewise)
    double hz = 0;
    bool asleep = false; ///< the timer waits for activity (at most `sleepMs`)
    static constexpr int sleepMs = 2000;
    Qt::KeyboardModifiers peekKeys = Qt::ControlModifier | Qt::AltModifier;
    bool keepInFront = false;
    double frontUntil = 0; ///< uptime until which Find My String keeps the string in front

private:
    void editDone(const PhotoId& id, bool saved);
    void createStringWindow(std::unique_ptr<PhotoDecoding> decoding);
    /// Notes when the string window's first frame was painted (the trace and the status file).
    void firstFramePainted();
    /// Hands the heap's free pages back to the system.
    void trimHeap();
    static constexpr int trimAfterStartMs = 3000;
    static constexpr qint64 trimEveryMs = 2000;
    static constexpr qint64 trimMovingMs = 5000;
    void refitToScreen();
    void requestLocationIfNeeded();
    void setInFront(bool front);
    void updateInputShape();
    /// Writes the status file if it changed; from a frame of an unattended string (a breeze), at
    /// most a few times a second.
    void writeStatus(bool fromFrame = false);

    Desktop& desktop_;
    std::unique_ptr<LoginItem> login_;
    WindowSystem& windows_;
    QTimer timer_;
    QElapsedTimer lastTick_;
    /// At the full rate the timer is re-armed every frame by the pacer (16 or 17 ms), so the
    /// scene, which steps 1/60 s a frame, keeps real time.
    FramePacer pacer_;
    QElapsedTimer paceClock_;
    bool paced_ = false; ///< the timer's current wait came from the pacer
    AltDoubleTap altTap_;
    bool inFront_ = false;
    QString statusFile_;
    QByteArray lastStatus_;
    QElapsedTimer statusAge_;      ///< since the status file was last written
    qint64 statusGapMs_ = 50;      ///< the least time between two writes from frames
    bool statusDue_ = false;       ///< a frame's status waits to be written
    double firstFrameMs_ = -1;     ///< when the first frame was painted, ms since the process began
    double firstFrameEpochMs_ = 0; ///< the same, ms since 1970
    QElapsedTimer trimmed_;        ///< since the heap was last trimmed
    QTimer trimLater_;             ///< a string gone to sleep soon after a trim trims once more
    std::unique_ptr<PhotoLibrary> photoLibrary_; // outlives the job that reads it
    std::unique_ptr<OnThisDayJob> otdJob_;
    QTimer otdTimer_;
};
