#pragma once

#include "string/particles.h"
#include "string/rope.h"

#include <QRegion>

#include <array>
#include <vector>

class QPainter;

// How the particles in the air and the snow lying on the string look, and where they take the
// pointer. Each draws in the view's coordinates (top-left origin, y down).

/// How visible a particle is in a view `height` tall, 0…1: it fades out over its last 1.2 s
/// and over the last 140 points above the bottom edge; a puff also fades in over its first
/// half second.
double particleAlpha(const Particle& q, double height);
/// Every particle, in list order: confetti as turning strips, flakes as white dots, puffs as
/// soft clouds of colour.
void drawParticles(QPainter& p, const std::vector<Particle>& particles, double height);
/// The snow lying on a string of `thickness`: on top of it, as thick as it lies deep.
void drawSettledSnow(QPainter& p, const Rope::Points& pts, const std::array<double, Rope::n>& snow,
                     double thickness);
/// Where the particles and the settled snow draw something visible, in boxes about each.
QRegion particleRegion(const std::vector<Particle>& particles, const Rope::Points& pts,
                       const std::array<double, Rope::n>& snow, double thickness, double height);
