#pragma once

#include "store/palettes.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

// Small drawings the scene repeats many times a frame. Each draws in the painter's current
// coordinates (top-left origin, y down) and leaves the painter's state as it found it.

/// A soft round light: a cached sprite drawn into the square of `radius` about `at`. Nothing
/// at alpha 0.01 or less; alpha above 1 counts as 1.
void glow(QPainter& p, QPointF at, const Rgb& color, double radius, double alpha);
/// A glow is copied at a whole device pixel (see SpriteSheet::snapped).
constexpr int glowPhases = 1;
/// How many glow sprites are cached (one per colour, alpha of the colour included).
int glowSpriteCount();

/// A closed star outline: `points` tips at `radius`, waists at `inner` × radius, the first tip
/// straight up when `angle` is 0.
QPainterPath starPath(QPointF centre, double radius, int points = 5, double inner = 0.45, double angle = 0);

/// A Christmas star hanging 24 points below `at` on a thread, swaying; it glows brighter with
/// `night` (0…1).
void drawStar(QPainter& p, QPointF at, double time, double seed, double night);
/// A Diwali lamp hanging below `at`, its flame flickering out of step with its neighbours.
void drawDiya(QPainter& p, QPointF at, double time, double seed);
/// A four-pointed birthday twinkle.
void drawSparkle(QPainter& p, QPointF at, double size, double alpha);
/// The clip that holds a card, centred on the painter's origin, in the `clip` setting's colours.
void drawClip(QPainter& p, const QString& clip);
/// Where `drawClip` draws, shadow included, about the painter's origin.
QRectF clipBounds();
/// The clip turned by `degrees` about `at`, for a swinging card: copied from an image made once
/// for each `step` of its turn (which `degrees` must be the same for), at the painter's scale
/// (which may only move and scale it evenly). Where `at` falls on a whole device pixel, as a
/// swinging card's clip does, it lands where drawClip would draw it, to a level or so.
void drawTurnedClip(QPainter& p, QPointF at, double degrees, qint64 step, const QString& clip);
/// One nail head: a grey disc with a soft shadow and a domed highlight.
void drawNail(QPainter& p, QPointF at);

/// Where the diya's flame tip is at `time` (for its glow and tests).
QPointF diyaFlameTip(QPointF at, double time, double seed);
