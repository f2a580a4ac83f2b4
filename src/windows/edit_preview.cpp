#include "windows/edit_preview.h"

#include "cards/card_render.h"
#include "cards/fonts.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

QFont handwritingInWindowPoints(double points, const QString& fontName, const QWidget& widget)
{
    // Qt sizes fonts in typographic points of 1/72 inch; the window's layout is in logical
    // pixels of 1/96 inch (at the usual resolution). Converted, the text keeps its place in
    // boxes measured in pixels.
    const double dpi = widget.logicalDpiY() > 0 ? widget.logicalDpiY() : 96;
    return handwriting(points * 72.0 / dpi, fontName);
}

EditPreview::EditPreview(const QImage& image, const QString& fontName, QWidget* parent)
    : QWidget(parent), image_(image), fontName_(fontName)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.25f));
    shadow->setBlurRadius(8); // Qt's radius spans the whole fade; a 4-point shadow fades over 8
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
}

void EditPreview::setCaption(const QString& caption)
{
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

QFont EditPreview::captionFont() const
{
    const double fits = pictureSide;
    double size = captionSize;
    for (;;) {
        const QFont font = handwritingInWindowPoints(size, fontName_, *this);
        const double smaller = size - 0.5;
        if (QFontMetricsF(font, this).horizontalAdvance(caption_) <= fits || smaller < captionSize / 2)
            return font;
        size = smaller;
    }
}

void EditPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    p.fillRect(rect(), QColor::fromRgbF(0.985f, 0.985f, 0.985f));
    putFill(p, image_, QRectF(pad, pad, pictureSide, pictureSide), 1);
    if (caption_.isEmpty()) return;
    const QFont font = captionFont();
    const QRectF strip(pad, pad + pictureSide, pictureSide, stripHeight);
    // Still too wide at half size: the end gives way to an ellipsis.
    const QString shown = QFontMetricsF(font, this).elidedText(caption_, Qt::ElideRight, strip.width());
    p.setFont(font);
    p.setPen(ink());
    p.drawText(strip, Qt::AlignCenter | Qt::TextSingleLine, shown);
}
