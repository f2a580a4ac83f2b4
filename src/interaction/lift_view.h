#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

/// The content of the lift window: one frame of a card on its way between the string and the
/// middle of the screen, over a dimmed screen, with the date it was taken written beneath it.
///
/// Coordinates are the window's own: origin top left, y down, in points (logical pixels).
class LiftView : public QWidget
{
public:
    explicit LiftView(QWidget* parent = nullptr);

    std::optional<QImage> card;  ///< the card at its lifted size, without shadow; none draws nothing
    std::optional<QString> date; ///< the line written under the card
    QPointF from;                ///< the card's centre on the string
    QSizeF fromSize;             ///< the card's size on the string
    QSizeF toSize;               ///< the card's size when fully lifted
    double angle = 0;            ///< the card's tilt on the string, radians
    double t = 0;                ///< how far up the card is, 0…1

    /// Draws the frame for `t` onto `p`, over an area of `size` (the view's own when painting).
    void draw(QPainter& p, QSizeF size) const;

    /// Where the card's centre and size are at `t`: the lifted card sits 14 points above the
    /// middle of an area of `size`.
    QPointF position(QSizeF size) const;
    QSizeF cardSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
