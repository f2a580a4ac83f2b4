#pragma once

#include <QRect>
#include <QRegion>

#include <vector>

/// The region that `boxes` cover together within `within`, made in one sweep down the boxes'
/// edges: the same region (to the rectangle) as uniting them one by one, without the hundreds
/// of intermediate regions that uniting costs. `boxes` is reused for the region's rectangles:
/// what it held is gone.
QRegion regionOfBoxes(std::vector<QRect>& boxes, const QRect& within);
