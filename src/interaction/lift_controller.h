#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <functional>
#include <memory>

class LiftView;
class Photo;
class QWidget;
class WindowSystem;

/// The screen a lift is shown on: its whole frame (not only the free area) in Qt's global
/// coordinates, and its pixel density.
struct LiftScreen
{
    QRect frame;
    double pixelRatio = 1;
};

/// The size a card of `onString` size is lifted to on a screen of `screen` size: 74 % of the
/// screen's height, unless that would make it wider than 55 % of the screen's width. The card
/// keeps its proportions. An empty card stays empty.
QSizeF liftedSize(QSizeF onString, QSizeF screen);

/// Runs the lift of one photo: the card rises from the string into a large view in the middle of
/// the screen, stays while the press lasts, and flies back when let go.
///
/// The large card is drawn by `view` in a full-screen window of its own, `win`, that floats
/// above every window, on every workspace, out of task bars, never takes focus and takes no
/// pointer input at all, so the press stays with the string window underneath throughout. The
/// window exists only while a lift is under way; `view` lives as long as the controller.
///
/// Coordinates: the points passed in (`show`'s `from`, `release`'s `to`) are Qt global
/// coordinates, which grow downwards like the view's own, so `local()` only moves the origin to
/// the window's top-left corner. Main thread only: `tick()` is driven by the string's frame tick,
/// `release()` by its pointer handlers.
class LiftController
{
public:
    /// `windows` puts the lift window above all windows and on every workspace; without one
    /// (tests, other platforms) Qt's window flags alone do what they can.
    explicit LiftController(WindowSystem* windows = nullptr);
    /// The window system the next lift windows are prepared by (the application sets it).
    void setWindowSystem(WindowSystem* windows) { windows_ = windows; }
    ~LiftController();
    LiftController(const LiftController&) = delete;
    LiftController& operator=(const LiftController&) = delete;

    QPointer<QWidget> win;          ///< the lift window, while a lift is under way
    std::unique_ptr<LiftView> view; ///< what the window shows; reused for every lift
    double t = 0;                   ///< 0 on the string … 1 fully lifted
    double target = 0;              ///< 1 while lifting or lifted, 0 while going back
    std::function<void()> done;     ///< puts the photo back on the string; runs exactly once

    /// Starts lifting `photo`'s card: rendered once from `image` at the lifted size and the
    /// screen's density (its back when `back`, developed by `develop` from `gray`, Holi-tinted
    /// when `holi`),
    /// rising from `from` (the card's centre on the string, global coordinates), where it is `size`
    /// large and tilted by `angle`. A lift still pending is finished first (its `done` runs). When
    /// the card can't be rendered, `done` runs at once and no window is shown.
    void show(const Photo& photo, const QImage& image, const QImage* gray, bool back, double develop,
              bool holi, const LiftScreen& screen, QPointF from, QSizeF size, double angle,
              std::function<void()> done);
    /// Sends the card back to `to` (its centre on the string now, global coordinates), tilting to
    /// `angle`.
    void release(QPointF to, double angle);
    /// One frame of the animation; at the end of the way back the window goes and `done` runs.
    void tick();
    /// Whether the lift window exists and is shown.
    bool active() const;

    /// `p` (global coordinates) in the coordinates of a window whose frame is `rect`: Qt's global
    /// y already grows downwards, so this is simply p − rect's top-left corner.
    static QPointF local(QPointF p, const QRectF& rect) { return p - rect.topLeft(); }

private:
    void closeWindow();

    WindowSystem* windows_ = nullptr;
};
