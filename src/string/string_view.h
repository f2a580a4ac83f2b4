#pragma once

#include "almanac/festival.h"
#include "interaction/lift_controller.h"
#include "string/photo.h"
#include "string/rope.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Desktop;
class QAction;
class QMenu;
class QMimeData;
class QTimer;

/// The view that fills the string window and owns every piece of the scene: the rope and its
/// nails, the gesture in progress, the scene clock and the short messages drawn on the string.
///
/// Its behaviour is split by concern: the rope's layout and step (`string_view.cpp`,
/// `step.cpp`), nails (`view_nails.cpp`), the frame tick and scene clock (`tick.cpp`), drawing
/// (`scene/`), pointer input (`interaction/`). Positions are view points, origin top left, y down.
class StringView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int n = Rope::n;

    struct Toast
    {
        QString text;
        double until = 0; ///< scene time at which it disappears
    };

    explicit StringView(Desktop& desktop, QWidget* parent = nullptr);
    ~StringView() override;

    // --- Simulation state (plain fields: the subsystems and their tests read them directly).
    Rope rope;                        ///< `pts`, `old`, `seg`, `pins`
    std::vector<std::unique_ptr<Photo>> photos; ///< in hanging order; later ones drawn on top
    std::array<double, n> snow{};     ///< snow resting on each rope point
    std::optional<int> grabbed;       ///< rope index held by the pointer
    QPointF grabOffset;               ///< pointer + offset = where the held point goes
    Photo* dragged = nullptr;         ///< photo being slid along the string
    Photo* pressed = nullptr;         ///< photo under a press that hasn't become a gesture yet
    double pressTime = 0;
    QPointF downAt;
    double moved = 0;
    QPointF mouse{-999, -999};
    QPointF lastMouse{-999, -999};
    double time = 0;                  ///< the scene's own clock, seconds
    double lastClock = 0;             ///< uptime at the last scene-clock refresh
    double lastSky = -999;            ///< `time` of the last night check
    int lastDevStep = -1;
    double motion = 1;                ///< largest point move in the last step
    bool away = false;
    double lastNear = 0;
    bool awake = true;
    double lightLevel = 0;            ///< fairy light fade, 0…1
    double breeze = 0;                ///< idle breeze strength, 0…1
    bool night = false;
    bool idle = false;
    std::optional<Festival> festival;
    QString todayMD;                  ///< today as "MM-dd"
    std::optional<Toast> toast;
    QRectF lastDirty;
    bool pendingSave = false;
    bool demo = false;
    QTimer* ownTimer = nullptr;       ///< the demo string's own frame timer
    /// The window is raised in front of all windows (set by the application). The touch band is
    /// left out there, so only the string itself takes clicks in front of other windows.
    bool inFront = false;

    // --- The rope.
    void setup();
    void layoutRope();
    void updateLength();
    void step();
    QPainterPath ropePath() const { return rope.ropePath(); }
    QRectF contentBox() const;
    QPointF clampPin(QPointF p) const { return Rope::clampPin(p, size()); }
    std::optional<int> nearestPoint(QPointF p, double r) const { return rope.nearestPoint(p, r); }

    // --- Photos on the string.
    /// A good free place to hang a photo near `p`: off the nails and their neighbours, and at
    /// least four points from other photos when there is such a place.
    int freeIndex(QPointF p) const;
    /// The rope index nearest `p` that isn't a nail (where a slid photo goes).
    int index(QPointF p) const;
    /// The card in its photo's own frame: below the clip, rotated with the swing.
    QRectF cardRect(const Photo& photo) const;
    /// The card's centre in view coordinates.
    QPointF cardCenter(const Photo& photo) const;
    /// Whether view point `p` is on the card (with a small margin).
    bool hits(const Photo& photo, QPointF p) const;
    /// The topmost photo under `p` that isn't lifted.
    Photo* photo(QPointF p) const;
    /// Writes every photo's record, in hanging order (never in a demo).
    void save();
    /// The seconds-since-2001 "now" that develop progress is measured against.
    ReferenceSeconds wallNow() const;

    // --- Scene layout.
    /// Where the fairy-light bulbs sit: 20 points along the string, then every 42.
    std::vector<QPointF> lightPoints() const;
    /// Rope indices from `first` every `step` (below 57) free of nails and hanging photos.
    std::vector<int> decorationSpots(int first, int step) const;

    // --- Nails.
    void loadPins();
    void savePins();
    void addNail(int index);
    void removeNail(int index);
    void toggleNail();
    std::optional<int> pinNear(QPointF p, double r) const;

    // --- Frame tick and scene clock.
    /// Advances and redraws one frame at `hz`; returns the rate wanted next (60, 20, 10 or 5).
    double tick(double hz);
    /// Keeps the clock and day state fresh while the string can't be seen (no steps, no drawing).
    void idleTick();
    void refreshClock(bool force);

    // --- Messages and gestures shared with other subsystems.
    void showToast(const QString& text);
    /// Shakes the string and shows where it lives and which keys bring it in front.
    void pluck();
    /// Paints the whole scene (string, nails, lights, ornaments, cards, messages) with `p`.
    void paintScene(QPainter& p);
    /// The region the view drew into at its last paint (what should take pointer input).
    QRegion drawnRegion() const;

    // --- The lift: a photo pressed and held rises into a large view above all windows.
    /// Runs the lift animation and owns its window (made with the view, lives as long).
    std::unique_ptr<LiftController> lift;
    /// Lifts `photo` off the string into the large view (the simulation step calls it when a
    /// press on the photo has been held still long enough).
    void startLift(Photo& photo);
    /// A view point in global screen coordinates.
    QPointF screenPoint(QPointF p) const;
    // --- End of the lift.

    // --- Hanging, drops, menus and resizing.
    /// One size the Size menu offers: its title and the card scale it sets.
    struct SizeChoice
    {
        const char* title;
        double scale;
    };
    static constexpr std::array<SizeChoice, 4> sizes{
        {{"Small", 0.75}, {"Medium", 1.0}, {"Large", 1.3}, {"Extra Large", 1.6}}};
    /// How many more of the user's own photos fit (samples and photos of the day don't count).
    int roomLeft() const;
    int samplesHung() const;
    /// Stores the picture, hangs it at a free point near `p`, saves and snaps the clip. A photo
    /// of the user's own needs room and pushes the first sample off. `edit` may adjust the new
    /// record before the photo is made. Whether a photo was hung.
    bool add(const QImage& image, std::optional<ReferenceSeconds> date, QPointF p, bool onThisDay = false,
             bool isSample = false, const std::function<void(PhotoRecord&)>& edit = {});
    /// Hangs the picture in the file near `p`, or says that it isn't a photo.
    void addFile(const QString& path, QPointF p);
    /// Takes the photo down: its stored copy is deleted (never a file named by absolute path).
    void remove(Photo* photo);
    /// Hangs up to five sample photos, one after another, starting 0.6 s from now.
    void hangSamples();
    /// The welcome window's little string: `size` large, hung with samples, never saving.
    static std::unique_ptr<StringView> makeDemo(Desktop& desktop, QSize size);
    /// Takes what was dropped at `p`: files, links to pictures elsewhere, or picture data.
    /// Whether the drop was taken.
    bool takeDrop(const QMimeData& dropped, QPointF p);
    /// Sets the photo's scale (kept within 0.6…1.7) and marks the records for saving, unless the
    /// change is too small to matter.
    void resize(Photo& photo, double to);
    using QWidget::resize;
    /// The right-click menu for view point `p` (none in a demo, or away from string and photos).
    std::unique_ptr<QMenu> contextMenu(QPointF p);
    /// The menu's commands; each takes the item that carries what it acts on.
    void flipPhoto(QAction* item);
    void sizePhoto(QAction* item);
    void keepPhoto(QAction* item);
    void removePhoto(QAction* item);
    void addNailItem(QAction* item);
    void removeNailItem(QAction* item);
    /// Asks before a captioned photo is taken down; unset, a message box asks.
    std::function<bool(const Photo&)> confirmTakeDown;
signals:
    /// The string menu's application commands.
    void addPhotosRequested();
    void settingsRequested();
public:
    // --- End of hanging, drops, menus and resizing.

signals:
    /// The drawn region changed enough that the window's input shape should follow.
    void drawnRegionChanged();
    /// Something changed that the next frames must show (a message, a photo hung): a frame
    /// clock that sleeps while the string is quiet should come round soon.
    void frameWanted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Drops, the right-click menu, the wheel and pinches (hanging, drops, menus and resizing).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void pressAt(QPointF p, int clicks);
    double lightTarget() const;
    bool interacting() const;
    void handleNotification(const QString& name);
    void drawStringLayers(QPainter& p) const;
    void drawLights(QPainter& p) const;
    void drawOrnaments(QPainter& p) const;
    void drawPhotos(QPainter& p);
    void drawMessages(QPainter& p) const;
    void swing(Photo& photo, double wind, QPointF d, double speed);
    bool isBirthday(const Photo& photo) const;
    void updateDrawnRegion();

    Desktop& desktop_;
    QRegion drawnRegion_;
    QImage frame_;  ///< the scene as last painted
};
