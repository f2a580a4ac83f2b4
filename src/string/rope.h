#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <map>
#include <optional>

/// The string: a chain of 60 points under gravity, advanced by Verlet integration and held
/// together by iterated distance constraints, pinned by nails.
///
/// Positions are view points (origin top left, y down). The chain only ever advances in fixed
/// steps of 1/60 s; every constant in `step` assumes that step.
class Rope
{
public:
    static constexpr int n = 60;
    static constexpr double dt = 1.0 / 60.0;
    /// Clips hang from these points and those between: two points clear of each end nail.
    static constexpr int firstPlace = 2;
    static constexpr int lastPlace = 57;
    /// The middle of the string: where messages are shown and new photos go by default.
    static constexpr int middle = 30;
    /// The top of the window stops a string flung upwards (a hard yank let go) here, as high
    /// as a nail may sit: above it the string and its cards would be cut off by the edge.
    static constexpr double ceiling = 8;
    using Points = std::array<QPointF, n>;

    Points pts{};                ///< where each point is
    Points old{};                ///< where it was one step ago (velocity = pts − old per step)
    double seg = 10;             ///< rest length of each of the 59 segments
    std::map<int, QPointF> pins; ///< nails: rope index → fixed position
    bool laidOut = false;        ///< `pts`/`old` hold a chain (false until the first layout)

    /// What one step needs from the world around the chain.
    struct StepInput
    {
        double time = 0;                             ///< scene time after this step's advance
        double wind = 0;                             ///< horizontal breeze force this step
        QPointF mouse;                               ///< pointer, view coordinates
        QPointF mouseMove;                           ///< pointer movement since the previous step
        std::optional<int> grabbed;                  ///< held rope index
        QPointF heldTarget;                          ///< where the pointer wants the held point
        QSizeF bounds;                               ///< the view's size, for keeping nails inside it
        double lengthFactor = 1.06;                  ///< rope length over span, used when an end nail moves
        const std::array<double, n>* load = nullptr; ///< card weight per index (none: no cards)
        const std::array<double, n>* snow = nullptr; ///< snow resting per index (none: no snow)
    };

    /// Lays the chain out straight between the nails (at rest). Index 0 and 59 must be nails.
    void layoutStraight();
    /// Rest length: the string is `factor` times the straight distance between its two ends.
    void updateLength(double factor);
    /// One fixed step of integration, the held point, the nails and the length constraints.
    void step(const StepInput& in);

    bool isNail(int index) const { return pins.count(index) != 0; }
    /// The smooth open path through the points, with a sharp corner at each middle nail.
    QPainterPath ropePath() const { return ropePath(pts); }
    /// The same path through `through` (the chain's points as some frame drew them).
    QPainterPath ropePath(const Points& through) const;
    /// The same line as `ropePath`, each of its curves cut into `pieces` straight pieces.
    QPolygonF ropeLine(int pieces) const { return ropeLine(pts, pieces); }
    QPolygonF ropeLine(const Points& through, int pieces) const;
    /// The rope point nearest `p` (lowest index on a tie), none when farther than `r`.
    std::optional<int> nearestPoint(QPointF p, double r) const;
    /// The largest distance any point moved in the last step.
    double largestMove() const;
    /// Bounding box of the points.
    QRectF bounds() const;

    /// Keeps a nail inside a view of `size`: x in [8, w − 8], y in [8, 0.55 h] (the lower limit
    /// first, so a view too small for both ends up at the upper one).
    static QPointF clampPin(QPointF p, QSizeF size);

    /// Passes of the length constraints in a step.
    static constexpr int constraintPasses = 30;
    /// Pulls each segment of `pts` back to `seg` long, `constraintPasses` times over from the
    /// first segment to the last (Gauss–Seidel: a segment sees the corrections of those before
    /// it); a fixed point stays where it is.
    static void solveConstraints(Points& pts, const std::array<bool, n>& fixed, double seg);
};
