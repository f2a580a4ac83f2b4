#pragma once

#include "windows/symbols.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

/// A pane's badge: a rounded square filled with a gradient of the pane's colour, its symbol
/// centred on it in white.
class Badge : public QWidget
{
    Q_OBJECT

public:
    Badge(Symbol icon, const QColor& color, int size = 22, QWidget* parent = nullptr);

    Symbol icon() const { return icon_; }
    QColor color() const { return color_; }
    int badgeSize() const { return size_; }

    /// Paints a badge filling the square `box`.
    static void paint(QPainter& painter, const QRectF& box, Symbol icon, const QColor& color);
    /// A badge of `size` pixels as an icon (for the sidebar), sharp at device pixel ratio 1 and 2.
    static QIcon asIcon(Symbol icon, const QColor& color, int size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol icon_;
    QColor color_;
    int size_;
};
