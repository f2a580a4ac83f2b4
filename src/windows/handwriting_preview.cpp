/*
 * Paints a fixed sample line in the chosen handwriting font on a card-coloured panel. The size
 * hint and the painting both take their font from sampleFont(), so the space asked for matches the
 * text drawn. A new font name therefore has to renew the layout as well as the picture.
 */
#include "windows/handwriting_preview.h"

#include "cards/fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QString sample = QStringLiteral("Summer at Grandma's");

} // namespace

HandwritingPreview::HandwritingPreview(const QString& fontName, QWidget* parent)
    : QWidget(parent), fontName_(fontName)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HandwritingPreview::setFontName(const QString& fontName)
{
    if (fontName == fontName_) return;
    fontName_ = fontName;
    // Another font has another width and height, so the layout must ask for sizeHint() again;
    // update() alone would repaint at the old size.
    updateGeometry();
    update();
}

QFont HandwritingPreview::sampleFont() const
{
    return handwriting(sampleSize, fontName_);
}

QSize HandwritingPreview::sizeHint() const
{
    const QFontMetricsF metrics(sampleFont(), this);
    // Leaves 24 pixels at each side and 12 above and below, rounded up so that no fraction of the
    // text is lost.
    return QSize(int(std::ceil(metrics.horizontalAdvance(sample) + 4 * padding)),
                 int(std::ceil(metrics.height() + 2 * padding)));
}

void HandwritingPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(panel, cornerRadius, cornerRadius);
    // The paper of a card, whatever the window's own colours: the ink must read as it will on
    // the card.
    painter.fillPath(shape, QColor::fromRgbF(0.985f, 0.98f, 0.965f));
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.08f), 1));
    painter.drawPath(shape);
    painter.setFont(sampleFont());
    painter.setPen(ink());
    painter.drawText(rect(), Qt::AlignCenter, sample);
}
