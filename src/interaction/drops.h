#pragma once

#include <QPointF>

class QMimeData;
class StringHost;

/// Takes what was dropped on the string at `p`: files (hung side by side, as many as fit), links
/// to pictures elsewhere (fetched first), or picture data. Whether the drop was taken.
bool takeDrop(StringHost& host, const QMimeData& dropped, QPointF p);
