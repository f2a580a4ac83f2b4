#pragma once

#include "almanac/festival.h"
#include "store/palettes.h"
#include "string/rope.h"

#include <QPointF>
#include <QSizeF>
#include <QUuid>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

/// Where the particles draw their chances from: uniform numbers in 0…1. The program seeds one
/// from the system's entropy; tests hand in a fixed seed or a scripted sequence.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    /// A uniform number in [0, 1).
    virtual double uniform() = 0;

    /// A real number in a … b.
    double real(double a, double b) { return a + (b - a) * uniform(); }
    /// A whole number in a … b, both ends included.
    int integer(int a, int b);
    /// A fair coin: true for heads.
    bool heads() { return uniform() < 0.5; }
};

/// A Mersenne twister with a seed of its own.
class SeededRandom : public RandomSource
{
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    double uniform() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937_64 engine_;
};

/// The three kinds of small, short-lived things in the air.
enum class Kind { confetti, snow, puff };

/// One particle. Positions in view points (origin top left, y down), speeds in points per second.
struct Particle
{
    QPointF p;       ///< position
    QPointF v;       ///< velocity
    double rot = 0;  ///< rotation, radians (confetti only)
    double vr = 0;   ///< rotation speed, radians per second
    double age = 0;  ///< seconds since birth
    double life = 0; ///< seconds it may live
    Kind kind = Kind::snow;
    Rgb color{1, 1, 1};
    double size = 1; ///< points; a confetti strip's scale, a flake's radius, a puff's swell
    double seed = 0; ///< its own phase for flutter and sway, 0…100
};

/// The particles in the air and the snow lying on the string: confetti for birthdays, snow for
/// Christmas and winter, colour puffs for Holi. Snow that reaches the string settles on it,
/// is shaken off again when the string moves, and melts, slowly while it keeps snowing.
///
/// Pure: it reads the rope and the world it is handed each step, and draws its chances from its
/// own `RandomSource`.
class Particles
{
public:
    static constexpr int n = Rope::n;
    /// A new flake falls only while this many particles or fewer are in the air.
    static constexpr std::size_t snowCap = 169;
    /// The most snow a point of the string carries, in points.
    static constexpr double deepest = 6;
    /// A photo's birthday confetti comes again after this much scene time.
    static constexpr double burstEvery = 1800;
    static constexpr double confettiLife = 4.5;

    /// What a step needs from the world around it.
    struct World
    {
        const Rope* rope = nullptr;       ///< the string, after this step's move
        double time = 0;                  ///< scene time
        std::optional<Festival> festival; ///< today's festival
        bool awake = true;                ///< the pointer was near the string lately
        QSizeF size;                      ///< the view's size
    };

    /// Draws from `random`, or from a source seeded by the system when none is given.
    explicit Particles(std::unique_ptr<RandomSource> random = nullptr);

    std::vector<Particle> particles; ///< oldest first; drawn in this order
    std::array<double, n> snow{};    ///< snow lying at each rope point, 0 … 6 points
    std::map<QUuid, double> burst;   ///< photo id → scene time of its last birthday confetti
    double nextPuff = 0;             ///< no Holi puff before this scene time

    /// One step of `dt` seconds: new snow and puffs, snow shaken off and melting, every particle
    /// moved, flakes landing on the string, the dead ones gone.
    void updateParticles(double dt, const World& world);
    /// A burst of 70 confetti strips thrown upwards from `at`.
    void confetti(QPointF at);
    /// One Holi colour puff rising slowly from `at`.
    void puff(QPointF at);
    /// A birthday photo's confetti from `at` (its card's top centre), unless it had some in
    /// the last 30 minutes of scene time. True when it burst.
    bool birthdayBurst(const QUuid& photoId, QPointF at, double time);

    void setRandom(std::unique_ptr<RandomSource> random) { random_ = std::move(random); }
    /// Nothing in the air and no snow on the string.
    void clear();

private:
    void spawn(const World& world);
    void shakeAndMelt(const World& world, bool snowy);
    /// Moves a flake and settles it on the string when it lands there; false once it settled.
    bool fall(Particle& q, double dt, double t, const Rope& rope);

    std::unique_ptr<RandomSource> random_;
};

/// How far from its position a particle draws: a confetti strip's half length, a flake's
/// radius, a puff's soft edge (which grows as it swells), each with a point to spare for
/// antialiasing.
inline double drawnReach(const Particle& q)
{
    switch (q.kind) {
    case Kind::confetti:
        return 4 * q.size + 1;
    case Kind::snow:
        return q.size + 1;
    case Kind::puff:
        return 2.6 * q.size + 1;
    }
    return 0;
}

/// True during the festivals that bring snow.
inline bool snowy(std::optional<Festival> f)
{
    return f == Festival::christmas || f == Festival::winter;
}
