/*
 * Draws a row of circles and turns clicks on them into option ids. `circle()` is the single source
 * of geometry for painting, hit testing and tooltips, so a layout change there reaches all three,
 * though `sizeHint()` must be kept in step. The selection is held as an id rather than an index.
 */
#include "windows/swatches.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

QString text(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// The ring sits outside the circle; the widget leaves room for it all round.
constexpr double margin = Swatches::ringGap + Swatches::ringWidth;

} // namespace

// Only a view of the options is kept, so the array and its strings must outlive the widget.
Swatches::Swatches(std::span<const Swatch> options, QWidget* parent) : QWidget(parent), options_(options)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// Changes the ring without emitting `chosen`, so code can load a stored value without it looking
// like a click.
void Swatches::setSelection(const QString& id)
{
    if (id == selection_) return;
    selection_ = id;
    update();
}

QString Swatches::id(int index) const
{
    return text(options_[std::size_t(index)].id);
}

QString Swatches::tip(int index) const
{
    QString out = id(index);
    if (!out.isEmpty()) out[0] = out[0].toUpper();
    return out;
}

// With a margin of 5, option 2 starts at 5 + 2 * 24 = 53.
QRectF Swatches::circle(int index) const
{
    const double top = (height() - diameter) / 2;
    return QRectF(margin + index * (diameter + spacing), top, diameter, diameter);
}

QSize Swatches::sizeHint() const
{
    // Three options need 10 + 54 + 12 = 76. The max keeps an empty row from subtracting a gap.
    const double width = 2 * margin + count() * diameter + std::max(0, count() - 1) * spacing;
    return QSize(int(std::ceil(width)), int(std::ceil(diameter + 2 * margin)));
}

int Swatches::optionAt(QPointF point) const
{
    for (int i = 0; i < count(); ++i) {
        const QRectF c = circle(i);
        const QPointF d = point - c.center();
        // Comparing squared distances avoids a square root; the ring and the gaps between circles
        // do not count as hits.
        if (d.x() * d.x() + d.y() * d.y() <= (diameter / 2) * (diameter / 2)) return i;
    }
    return -1;
}

void Swatches::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.35f);
    const QColor accent = palette().color(QPalette::Highlight);
    for (int i = 0; i < count(); ++i) {
        const QRectF c = circle(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(options_[std::size_t(i)].color.color());
        painter.drawEllipse(c);
        // The edge lies inside the circle, so light colours keep their size against a light
        // background.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(edge, 1));
        painter.drawEllipse(c.adjusted(0.5, 0.5, -0.5, -0.5));
        if (id(i) == selection_) {
            // The ring's centre line is 4 out, so it covers 3 to 5 outside the circle: exactly the
            // margin, and 1 short of the next circle.
            const double out = ringGap + ringWidth / 2;
            painter.setPen(QPen(accent, ringWidth));
            painter.drawEllipse(c.adjusted(-out, -out, out, out));
        }
    }
}

void Swatches::mousePressEvent(QMouseEvent* event)
{
    const int i = optionAt(event->position());
    if (i < 0 || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The selection is updated first, so slots already see the new one. Clicking the ringed circle
    // emits `chosen` again.
    setSelection(id(i));
    emit chosen(id(i));
}

bool Swatches::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int i = optionAt(help->pos());
        if (i < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The tooltip goes away once the pointer leaves the rectangle given here.
        QToolTip::showText(help->globalPos(), tip(i), this, circle(i).toAlignedRect());
        return true;
    }
    return QWidget::event(event);
}
