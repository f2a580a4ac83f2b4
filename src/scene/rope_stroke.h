#pragma once

#include <QColor>
#include <QPointF>
#include <QPolygonF>

#include <initializer_list>

class QPainter;

/// One stroke along the string's line: its colour, its width and how far it is moved (points).
struct StrokeLayer
{
    QColor color;
    double width = 1;
    QPointF offset;
};

/// Draws wide strokes along the polyline `line` (points) with round caps and joins, one layer
/// over the other, and copies them into the painter in a few small images.
///
/// Qt's anti-aliasing rasteriser takes its time over edges that are nearly level: a sagging
/// string's two wide strokes (its shadow and its twine) took about 0.4 ms each, most of a
/// breeze frame's drawing. Here each device pixel near a segment is covered by how much of the
/// pixel the stroke's band spans at the distance of the pixel's centre from the line: exact for
/// level and upright lines, within a few per cent elsewhere, and round where segments meet and
/// at the ends. Returns false, drawing nothing, when the painter is rotated, sheared or scaled
/// unevenly; the caller then strokes with QPainter.
bool drawRopeStrokes(QPainter& p, const QPolygonF& line, std::initializer_list<StrokeLayer> layers);
