#pragma once

#include <QPointF>
#include <QRect>
#include <QRegion>

#include <vector>

/// The region that `boxes` cover together within `within`, made in one sweep down the boxes'
/// edges: the same region (to the rectangle) as uniting them one by one, without the hundreds
/// of intermediate regions that uniting costs. `boxes` is reused for the region's rectangles:
/// what it held is gone.
QRegion regionOfBoxes(std::vector<QRect>& boxes, const QRect& within);

/// An upright rectangle inside `rect` turned by `angle` radians about `pivot` (as
/// QTransform::translate(pivot) then rotateRadians(-angle) turn it), sharing its centre, its
/// corners on the turned rectangle's sides, and shrunk by `margin` on every side; empty when
/// nothing that size fits (turns of 45° and more, or a margin as large as the rectangle).
QRectF uprightInside(const QRectF& rect, double angle, QPointF pivot, double margin);
