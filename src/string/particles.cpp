/*
 * Advances everything in the air by one step: new flakes and puffs are added, the snow lying on
 * the rope is shaken and melted, then one pass moves each particle and drops those that died,
 * landed or sank below the view. A flake that lands gives up its particle and becomes depth in
 * `snow`; shaking turns depth back into flakes. All of them share one vector, so nothing may
 * append to it during that last pass. Chances come from `random_` alone, so the order of the draws
 * decides how a seeded run unfolds.
 */
#include "string/particles.h"

#include "string/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Confetti is thrown upwards, fanned out to both sides (−0.95π … −0.05π).
constexpr double confettiFanFrom = -2.9845130209103035;
constexpr double confettiFanTo = -0.15707963267948966;
constexpr int confettiPerBurst = 70;
constexpr double confettiGravity = 260; // points per second²
constexpr double confettiDamping = 0.985;
constexpr Rgb confettiGold{0.95, 0.78, 0.3};

// At 22 points per second, the slowest start, a flake covers 880 points in this time; in a taller
// view it vanishes before the bottom.
constexpr double flakeLife = 40;
constexpr double shakenFlakeLife = 30;
constexpr double puffLife = 5;
constexpr double puffSwell = 14; // points per second

// Snow lying on a point falls off when the point moves this far in one step, keeping this
// share; it melts this much per step while it snows, and twenty times faster once it stops.
constexpr double shakeDepth = 0.4;
constexpr double shakeMove = 1.4;
constexpr double shakeKeeps = 0.65;
constexpr double meltSnowing = 0.0005;
constexpr double meltAfter = 0.01;
// A flake settles on a segment it passes within this distance of, adding this much depth.
constexpr double landingReach = 2;
constexpr double flakeDepth = 0.35;
// A segment this narrow (nearly vertical) catches no snow.
constexpr double narrowestLanding = 0.1;

std::unique_ptr<RandomSource> systemSeeded()
{
    return std::make_unique<SeededRandom>(std::random_device{}());
}

} // namespace

// Splits the draw into b - a + 1 equal slots: -8 … 8 has 17, so 0.5 gives -8 + floor(8.5) = 0. A
// source that returns exactly 1 would give 9, which the min brings back to 8.
int RandomSource::integer(int a, int b)
{
    const int k = a + int(std::floor(uniform() * double(b - a + 1)));
    return std::min(k, b);
}

Particles::Particles(std::unique_ptr<RandomSource> random)
    : random_(random ? std::move(random) : systemSeeded())
{
}

// `burst` and `nextPuff` stay as they are, so clearing the air doesn't let a birthday photo burst
// again early.
void Particles::clear()
{
    particles.clear();
    snow.fill(0);
}

void Particles::confetti(QPointF at)
{
    RandomSource& r = *random_;
    particles.reserve(particles.size() + confettiPerBurst);
    for (int i = 0; i < confettiPerBurst; ++i) {
        Particle q;
        q.p = at;
        const double a = r.real(confettiFanFrom, confettiFanTo);
        const double s = r.real(120, 330);
        q.v = QPointF(s * std::cos(a), s * std::sin(a));
        q.rot = r.real(0, 6);
        q.vr = r.real(-9, 9);
        q.life = confettiLife;
        q.kind = Kind::confetti;
        // The five bulb colours and a gold, each as likely.
        const int c = r.integer(0, int(lightColors.size()));
        // `integer` includes its upper end, so the draw one past the last bulb colour stands for
        // gold.
        q.color = c < int(lightColors.size()) ? lightColors[size_t(c)] : confettiGold;
        q.size = r.real(0.8, 1.3);
        q.seed = r.real(0, 100);
        particles.push_back(q);
    }
}

void Particles::puff(QPointF at)
{
    RandomSource& r = *random_;
    Particle q;
    q.p = at;
    q.v = QPointF(r.integer(-14, 14), r.integer(-22, -6));
    q.life = puffLife;
    q.kind = Kind::puff;
    q.color = holiColors[size_t(r.integer(0, int(holiColors.size()) - 1))];
    // Swells to 10 + 14 × 5 = 80 by the end of its life.
    q.size = 10;
    q.seed = r.real(0, 100);
    particles.push_back(q);
}

bool Particles::birthdayBurst(const QUuid& photoId, QPointF at, double time)
{
    const auto found = burst.find(photoId);
    // A photo without an entry counts as having burst long ago: at scene time 0 the gap is 9999,
    // above the 1800 needed. A gap of exactly 1800 still refuses.
    const double last = found == burst.end() ? -9999 : found->second;
    if (time - last <= burstEvery) return false;
    burst[photoId] = time;
    confetti(at);
    return true;
}

void Particles::spawn(const World& world)
{
    RandomSource& r = *random_;
    // The coin is tossed last, so a step that can't snow draws no number for it. The cap counts
    // confetti and puffs too.
    if (snowy(world.festival) && world.awake && particles.size() <= snowCap && r.uniform() < 0.5) {
        Particle q;
        q.p = QPointF(r.real(0, world.size.width()), -6);
        q.v = QPointF(r.integer(-8, 8), r.integer(22, 40));
        q.life = flakeLife;
        q.kind = Kind::snow;
        q.size = r.real(1.3, 3.2);
        q.seed = r.real(0, 100);
        particles.push_back(q);
    }
    if (world.festival == Festival::holi && world.awake && world.time > nextPuff) {
        const int i = r.integer(Rope::firstPlace, Rope::lastPlace);
        nextPuff = world.time + r.real(0.8, 1.8);
        puff(world.rope->pts[size_t(i)]);
    }
}

void Particles::shakeAndMelt(const World& world, bool isSnowy)
{
    RandomSource& r = *random_;
    const Rope& rope = *world.rope;
    const double melt = isSnowy ? meltSnowing : meltAfter;
    for (size_t i = 0; i < size_t(n); ++i) {
        // `old` holds the point's place before the step, so the difference is its latest move.
        // While it snows, three strong moves take a depth of 1 to about 0.65, 0.42 and 0.27, one
        // flake each; after that it is too thin to shake.
        if (snow[i] > shakeDepth && len(rope.pts[i] - rope.old[i]) > shakeMove) {
            snow[i] *= shakeKeeps;
            Particle q;
            q.p = rope.pts[i];
            q.v = QPointF(r.integer(-10, 10), r.integer(30, 60));
            q.life = shakenFlakeLife;
            q.kind = Kind::snow;
            q.size = r.real(1.5, 2.8);
            q.seed = r.real(0, 100);
            particles.push_back(q);
        }
        snow[i] = std::max(snow[i] - melt, 0.0);
    }
}

bool Particles::fall(Particle& q, double dt, double t, const Rope& rope)
{
    q.p.rx() += dt * (q.v.x() + 10 * std::sin(q.seed + 1.3 * t));
    q.p.ry() += dt * q.v.y();
    const double x = q.p.x(), y = q.p.y();
    for (size_t k = 0; k + 1 < size_t(n); ++k) {
        const QPointF a = rope.pts[k], b = rope.pts[k + 1];
        const double lo = std::min(a.x(), b.x()), hi = std::max(a.x(), b.x());
        if (x < lo || x > hi || hi - lo <= narrowestLanding) continue;
        // Height of the string at the flake's x: from (0, 10) to (20, 14), x = 5 gives 11, so a
        // flake at y = 12.5 is within reach. The width test above also keeps this division away
        // from zero.
        const double lineY = a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
        if (std::abs(y - lineY) >= landingReach) continue;
        // Half the flakes that touch a segment slip past it to the next.
        if (random_->heads()) continue;
        // The snow of a segment is booked on its first point. At full depth the flake still
        // settles, but the depth stays at the cap.
        snow[k] = std::min(snow[k] + flakeDepth, deepest);
        return false;
    }
    return true;
}

void Particles::updateParticles(double dt, const World& world)
{
    // Until the rope is laid out nothing moves or ages; the helpers below use the pointer
    // unchecked.
    if (!world.rope || !world.rope->laidOut) return;
    spawn(world);
    const bool isSnowy = snowy(world.festival);
    shakeAndMelt(world, isSnowy);

    const double t = world.time;
    const double bottom = world.size.height() + 10;
    // One pass, in place: the survivors move up over the dead, keeping their order.
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        Particle q = particles[i];
        const double age = q.age + dt;
        switch (q.kind) {
        case Kind::confetti:
            q.v.rx() *= confettiDamping;
            // Damping works per step, whatever `dt` is. With steps of 1/60 s the falling speed
            // levels out near 285 points per second.
            q.v.ry() = confettiDamping * (q.v.y() + confettiGravity * dt);
            q.p.rx() += dt * q.v.x() + dt * 25 * std::sin(q.seed + 7 * t); // flutter
            q.p.ry() += dt * q.v.y();
            q.rot += dt * q.vr;
            break;
        case Kind::snow:
            // This `continue` belongs to the for loop: a settled flake skips the copy below and so
            // is dropped.
            if (!fall(q, dt, t, *world.rope)) continue;
            break;
        case Kind::puff:
            q.p += dt * q.v;
            q.size += puffSwell * dt;
            break;
        }
        if (q.life < age || q.p.y() > bottom) continue;
        q.age = age;
        // `kept` never passes `i`, so this overwrites no particle still to be read.
        particles[kept++] = q;
    }
    particles.resize(kept);
}
