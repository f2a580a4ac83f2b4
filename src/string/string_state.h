#pragma once

#include "string/gesture.h"
#include "string/particles.h"
#include "string/photo_list.h"
#include "string/rope.h"
#include "string/scene_clock.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>
#include <vector>

/// A short message shown in a pill under the middle of the string.
struct Toast
{
    QString text;
    double until = 0; ///< scene time at which it disappears
};

/// Everything the string is, without any window: the rope and its nails, the photos on it, the
/// pointer's gesture, the scene clock, the particles and the snow resting on it and the message it shows. The
/// view composes it, the scene draws it from a const reference, and the interaction handlers act on it.
/// Positions are view points, origin top left, y down, inside `size`.
///
/// Its operations are split by concern: layout and messages (`string_state.cpp`), nails
/// (`nailing.cpp`), the simulation step (`step.cpp`).
class StringState : public QObject
{
    Q_OBJECT

public:
    static constexpr int n = Rope::n;
    /// The demonstration string hangs just slack, whatever the sag setting.
    static constexpr double demoSlack = 1.025;

    Rope rope; ///< `pts`, `old`, `seg`, `pins`
    PhotoList photos;
    /// Records read at start whose picture could not be read: not shown, but written back with
    /// every save so their captions and notes are never lost.
    std::vector<PhotoRecord> unshown;
    Gesture gesture;
    SceneClock clock;
    Particles particles; ///< confetti, snow and puffs in the air, and the snow lying on the string
    std::optional<Toast> toast;
    double motion = 1;            ///< largest point move in the last step
    int lastDevStep = -1;         ///< develop stages of all prints at the last redraw
    QRectF lastDirty;             ///< the content box at the last redraw
    QSizeF size;                  ///< the view's size
    bool demo = false;            ///< the welcome window's string: never saves, no menus
    bool saveFailureTold = false; ///< the toast of a failed save was shown since the last good save
    double saveRetryAt = 0;       ///< scene time before which a failed save is not tried again
    /// Seconds between tries of a save that failed (a full disk is not freed in a second, and
    /// every try leaves a warning in the log).
    static constexpr double saveRetrySeconds = 30;
    /// The window is raised in front of all windows. The touch band is left out there, so only
    /// the string itself takes clicks in front of other windows.
    bool inFront = false;

    // --- Layout and messages.
    /// Lays the string out straight between its stored nails and moves photos off the nails.
    void layoutRope();
    /// Rest length from the `sag` setting (the demo string hangs just slack).
    void updateLength();
    /// The box that holds everything drawn: the string, cards swinging out and the messages.
    QRectF contentBox() const;
    /// Where the fairy-light bulbs sit: 20 points along the string, then every 42.
    std::vector<QPointF> lightPoints() const { return lightPoints(rope.pts); }
    /// The same along the chain through `through` (its points as some frame drew them).
    std::vector<QPointF> lightPoints(const Rope::Points& through) const;
    /// Rope indices from `first` every `step` (before the last clip place) free of nails and
    /// hanging photos.
    std::vector<int> decorationSpots(int first, int step) const;
    bool isBirthday(const Photo& photo) const;
    /// Whether a hung photo or an unshown record stores its picture at `path` (see photoURL).
    bool namesPicture(const QString& path) const;
    void showToast(const QString& text);
    /// Shakes the string and shows where it lives and which keys bring it in front.
    void pluck();
    /// Writes every photo's record, in hanging order (never in a demo). When the records can't be
    /// written, the change stays pending for the clock refresh `saveRetrySeconds` later (and the
    /// quit), and the first failure since the last good save says so in a toast.
    void save();
    /// The toast of a save that failed.
    static QString saveFailedText() { return QStringLiteral("Couldn't save your photos. Is the disk full?"); }
    /// Writes pending record changes, refreshes the clock (see `SceneClock::refresh`) and throws
    /// today's birthday confetti. While the string can't be `seen` (hidden or covered) no
    /// confetti is thrown: no step would move it, so bursts would pile up unseen and all fly
    /// at once when the string shows again. The next refresh in view throws it instead.
    void refreshClock(const QDateTime& now, double secondsSinceInput, bool force, bool seen = true);

    // --- The gesture's photos, looked up by id.
    Photo* pressedPhoto() const;
    Photo* draggedPhoto() const;
    /// A photo hangs pressed, slid or held at a rope point, or a card is up in the lift view.
    bool interacting(bool lifting) const;

    // --- Nails.
    void loadPins();
    void savePins() const;
    void addNail(int index);
    void removeNail(int index);
    /// Adds a nail at the held point, or takes out the nail held.
    void toggleNail();
    /// The nail within `r` of `p` (the lowest index first).
    std::optional<int> pinNear(QPointF p, double r) const;
    QPointF clampPin(QPointF p) const { return Rope::clampPin(p, size); }
    /// Takes out the middle nails (`keepEnds`) or every nail, and lays the string out again.
    void resetNails(bool keepEnds);

    // --- The simulation.
    /// One fixed step of 1/60 s. Returns the pressed photo when it has been held still long
    /// enough to lift.
    Photo* step();

signals:
    /// Something changed that the next frames must show (a message, a photo hung or taken
    /// down): a frame clock that sleeps while the string is quiet should come round soon.
    void changed();

private:
    void swing(Photo& photo, double wind, QPointF d, double speed);
};
