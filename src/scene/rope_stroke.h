#pragma once

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QRect>

#include <array>
#include <initializer_list>
#include <vector>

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
///
/// With `kept`, the strokes' pixels are kept piece by piece and copied again where the next
/// frames repaint a piece whose strokes have not changed (see RopeStrokeCache).
bool drawRopeStrokes(QPainter& p, const QPolygonF& line, std::initializer_list<StrokeLayer> layers,
                     class RopeStrokeCache* kept = nullptr);

/// Whether the strokes' coverage is worked out eight pixels at a time with AVX2 where the
/// processor has it, as it is from the start, or a pixel at a time (the same figures); for tests
/// of both. Returns whether AVX2 is used now.
bool strokesUseAvx2(bool on);

/// The strokes' pixels as `drawRopeStrokes` last worked them out, in pieces of the device's
/// columns at fixed places, each with what it was worked out from: the device points of the
/// segments that reach it and the layers. Of the string's columns a breeze repaints, about a
/// third are repainted only because a card under them changed: those are copied as they were,
/// the same to the bit. A piece made for other points or layers starts again.
///
/// For one string drawn frame after frame, by one thread at a time.
class RopeStrokeCache
{
public:
    /// Columns worked out anew and copied from what was kept, since the start.
    qint64 columnsWorkedOut() const { return worked_; }
    qint64 columnsKept() const { return kept_; }

    /// Columns to a piece.
    static constexpr int columns = 64;

private:
    friend struct KeptStrokes;
    struct Piece
    {
        std::vector<double> made;         ///< what it was worked out from: its box, the layers, the points
        std::vector<quint32> pixels;      ///< premultiplied ARGB by rows, as wide as its box
        std::array<bool, columns> done{}; ///< the columns worked out
    };
    std::vector<Piece> pieces_; ///< by place: piece k starts at column k × `columns`
    std::vector<double> key_;   ///< scratch for a piece's key
    qint64 worked_ = 0, kept_ = 0;
};
