#include "scene/box_region.h"

#include <algorithm>
#include <cmath>

QRegion regionOfBoxes(std::vector<QRect>& boxes, const QRect& within)
{
    // Each box cut to `within`, as [top, bottom) rows and [left, right) columns.
    struct Box
    {
        int top, bottom, left, right;
    };
    // Scratch kept between calls (a frame asks several times): no allocations once warm.
    thread_local std::vector<Box> cut;
    thread_local std::vector<int> edges;
    thread_local std::vector<const Box*> across;
    thread_local std::vector<std::pair<int, int>> spans, above;
    cut.clear();
    edges.clear();
    across.clear();
    above.clear();
    for (const QRect& b : boxes) {
        const QRect r = b & within;
        if (r.isEmpty()) continue;
        cut.push_back({r.top(), r.top() + r.height(), r.left(), r.left() + r.width()});
        edges.push_back(r.top());
        edges.push_back(r.top() + r.height());
    }
    if (cut.empty()) return {};
    std::sort(cut.begin(), cut.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    // Down the rows between one edge and the next: the boxes across them, their columns merged
    // where they overlap or touch. A band with the same columns as the one just above it grows
    // that one instead of starting its own, as a region keeps them.
    boxes.clear();
    size_t aboveFrom = 0; // where the band above begins in `boxes`
    size_t next = 0;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int top = edges[e], bottom = edges[e + 1];
        // The boxes across the band, kept in order of their left edges.
        std::erase_if(across, [top](const Box* b) { return b->bottom <= top; });
        for (; next < cut.size() && cut[next].top == top; ++next) {
            const auto at = std::upper_bound(across.begin(), across.end(), cut[next].left,
                                             [](int left, const Box* b) { return left < b->left; });
            across.insert(at, &cut[next]);
        }
        spans.clear();
        for (const Box* b : across) {
            if (!spans.empty() && b->left <= spans.back().second)
                spans.back().second = std::max(spans.back().second, b->right);
            else
                spans.emplace_back(b->left, b->right);
        }
        // A band without boxes parts the one above from the next.
        if (spans.empty()) {
            above.clear();
            continue;
        }
        if (spans == above) {
            for (size_t k = aboveFrom; k < boxes.size(); ++k)
                boxes[k].setBottom(bottom - 1);
        } else {
            aboveFrom = boxes.size();
            for (const auto& [left, right] : spans)
                boxes.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
            above = spans;
        }
    }
    QRegion region;
    region.setRects(boxes.data(), int(boxes.size()));
    return region;
}

QRectF uprightInside(const QRectF& rect, double angle, QPointF pivot, double margin)
{
    // Half the turned rectangle's sides, a and b; the upright one's half sides x and y touch
    // them where x cos + y sin = a and x sin + y cos = b.
    const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    const double det = c * c - s * s;
    if (det <= 1e-6) return {};
    const double a = rect.width() / 2, b = rect.height() / 2;
    const double x = (a * c - b * s) / det - margin, y = (b * c - a * s) / det - margin;
    if (x <= 0 || y <= 0) return {};
    // The centre turns with the rectangle.
    const QPointF d = rect.center();
    const double cs = std::cos(angle), sn = std::sin(angle);
    const QPointF centre = pivot + QPointF(d.x() * cs + d.y() * sn, -d.x() * sn + d.y() * cs);
    return QRectF(centre.x() - x, centre.y() - y, 2 * x, 2 * y);
}
