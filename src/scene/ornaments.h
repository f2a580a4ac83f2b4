#pragma once

#include <QPointF>

class QPainter;

/// One nail head: a grey disc with a soft shadow and a domed highlight.
void drawNail(QPainter& p, QPointF at);
