#pragma once

#include "interaction/context_menu.h"
#include "interaction/lift_controller.h"
#include "interaction/string_host.h"
#include "platform/flush_fence.h"
#include "scene/scene_renderer.h"
#include "string/frame_pacer.h"
#include "string/string_state.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>

class Desktop;
class QTimer;

/// The widget that fills the string window: it composes the string's state, the scene renderer,
/// the lift and the right-click menus, runs the frame tick, paints, and routes the window's
/// events to the interaction handlers. Positions are view points, origin top left, y down.
class StringView : public QWidget, public StringHost
{
    Q_OBJECT

public:
    explicit StringView(Desktop& desktop, QWidget* parent = nullptr);
    ~StringView() override;
    /// The welcome window's little string: `size` large, hung with samples, never saving.
    static std::unique_ptr<StringView> makeDemo(Desktop& desktop, QSize size);

    /// Loads the photos and the nails and lays the string out. The pictures come from
    /// `decoding` when it is given (started early, see `startDecoding`), else from the stored
    /// records, decoded now.
    void setup(std::unique_ptr<PhotoDecoding> decoding = nullptr);
    /// Starts decoding the pictures of `records` on worker threads, for `setup`.
    static std::unique_ptr<PhotoDecoding> startDecoding(std::vector<PhotoRecord> records);
    /// Renders the cards the next frame will draw, ahead of it: while the window system shows the
    /// window, the first frame's cards are made, and the frame itself comes sooner.
    void prepareFrame();
    /// Lets the frame buffer go while the string sleeps: every paint clears and paints all that
    /// it copies into the window, so nothing of the last frame is read again, and the next paint
    /// makes a new buffer.
    void releaseFrame() { frame_ = QImage(); }
    /// Lets the pictures of the photos whose prints have developed go while the string sleeps:
    /// their cards are made; a card made anew reads its picture again (see Photo::picture).
    void releasePictures();
    /// Lays the string out again between its stored nails (a new screen, a reset).
    void layoutRope();
    /// Advances and redraws one frame at `hz`; returns the rate wanted next.
    double tick(double hz);
    /// One fixed simulation step, and the lift it may start.
    void step();
    /// Keeps the clock and day fresh while the string can't be seen (no steps, no drawing).
    void idleTick();
    void refreshClock(bool force);
    /// Shakes the string and shows where it lives.
    void pluck();
    /// The window is raised in front of all windows (`front`) or back at desktop level.
    void setInFront(bool front);
    /// The region the view drew into at its last paint (what should take pointer input).
    QRegion drawnRegion() const { return drawnRegion_; }
    /// Where the last frame of the tick was repainted.
    QRegion lastRepaint() const { return lastRepaint_; }
    /// The pointer has not been near the string for a while: nobody is about to touch it.
    bool unattended() const { return relaxedRegion_; }

    SceneRenderer& renderer() { return renderer_; }
    StringMenu& menu() { return menu_; }

    // What the interaction handlers act on.
    StringState& state() override { return state_; }
    const StringState& state() const { return state_; }
    LiftController& lift() override { return *lift_; }
    QPointF toScreen(QPointF p) const override { return mapToGlobal(p); }
    QScreen* hostScreen() const override;
    ReferenceSeconds wallNow() const override;
    QObject* context() override { return this; }

signals:
    /// The drawn region changed enough that the window's input shape should follow.
    void drawnRegionChanged();
    /// Something changed that the next frames must show: a frame clock that sleeps while the
    /// string is quiet should come round soon.
    void frameWanted();
    /// A frame was painted into the window.
    void framePainted();
    /// The string menu's application commands: the editor for a photo, Add Photos, Settings.
    void editRequested(const PhotoId& id);
    void addPhotosRequested();
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointF trackedPointer(bool busyHand) const;
    void handleNotification(const QString& name);
    /// Works out the drawn region, unless it was worked out less than `mayLag` seconds ago: then
    /// it is left for a later frame (or for the string's coming to rest). The input shape is all
    /// the region is for.
    void updateDrawnRegion(double mayLag = 0);
    /// How far behind the frames the region may lag: a second while the pointer has not been
    /// near the string for a while (the breeze, lights far from the pointer), else a frame.
    double frameRegionLag() const;
    /// Paints the frame's `region` (see tick) straight into the window's backing store and
    /// flushes it, or has Qt repaint it where that cannot be done.
    void present(const QRegion& region);
    /// Paints and flushes `region` without Qt's painting, which first waits a round trip for the
    /// server to have read the last flush, and whose clearing and painters cost about as much as
    /// a breeze's frame paints. False, with nothing done, unless the window is shown, its store
    /// is a translucent image Qt has painted at the window's size, and the density is whole.
    bool paintStraight(const QRegion& region);

    Desktop& desktop_;
    StringState state_;
    SceneRenderer renderer_;
    std::unique_ptr<LiftController> lift_;
    StringMenu menu_;
    QRegion drawnRegion_;
    QRegion lastPainted_;        ///< where the scene painted at the last frame of the tick
    QRegion lastRepaint_;        ///< what the last frame of the tick asked to repaint
    bool relaxedRegion_ = false; ///< the drawn region may lag behind the frames for a moment
    bool regionPending_ = false; ///< a frame painted since the drawn region was last worked out
    double regionAt_ = -1e9;     ///< uptime when the drawn region was last worked out
    double pendingLag_ = 0;      ///< the longest lag a frame since then allowed it
    bool regionBand_ = true;     ///< whether it takes the touch band (at desktop level)
    QImage frame_;               ///< the scene as last painted
    FlushFence fence_;           ///< whether the server has read the last frame painted straight
    /// The pointer's last position on the desktop and in the widget, with where the window's
    /// inside lay on the desktop then (see trackedPointer). Forgotten when the window changes
    /// screen or is shown or hidden.
    struct MappedPointer
    {
        QPoint pointer, window;
        QPointF local;
    };
    mutable std::optional<MappedPointer> mappedPointer_;
    bool qtFlushed_ = true;      ///< Qt painted and flushed since (see paintStraight)
    QTimer* ownTimer_ = nullptr; ///< the demo string's own frame timer
    FramePacer ownPacer_;        ///< keeps the demo's timer at 60 frames a second
    QElapsedTimer ownClock_;
};
