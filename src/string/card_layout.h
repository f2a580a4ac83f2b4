#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

/// A card's shape in its own points (origin top left, y down).
struct CardLayout
{
    QSizeF size;                 ///< the paper
    QRectF image;                ///< where the picture goes
    std::optional<QRectF> strip; ///< the caption strip, when the style has one
};

/// The card for a frame style ("polaroid" and anything unknown, "classic", "bare"), a card
/// width, a picture aspect (width / height) and whether there is a caption.
CardLayout cardLayout(const QString& frame, double width, double aspect, bool caption);
