/*
 * Stacks form rows on one painted panel and supplies the colour and font helpers the rows share.
 * FormSection leaves no margin or gap around its rows, so a row's top edge is exactly where
 * paintEvent draws its divider. Children are painted after their parent, so a row with an opaque
 * background would hide that line.
 */
#include "windows/form_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

QColor mix(const QColor& a, const QColor& b, double t)
{
    // Alpha is not carried over, so the result is opaque. Black moved 0.42 towards white gives
    // 0.42 in each channel.
    const auto channel = [t](float x, float y) { return float(double(x) * (1 - t) + double(y) * t); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()));
}

QColor secondaryText(const QPalette& palette)
{
    return mix(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.42);
}

QFont resized(QFont font, double steps)
{
    // A font sized in pixels reports a point size of -1. It is stepped by 4/3 pixel per point,
    // truncated: -1 step gives int(-1.33), one pixel less.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + steps);
    else
        font.setPixelSize(font.pixelSize() + int(steps * 4 / 3));
    return font;
}

FormSection::FormSection(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void FormSection::addRow(QWidget* row)
{
    // The cast relies on the constructor's layout. Adding the row also makes it a direct child,
    // which is how paintEvent finds it.
    static_cast<QVBoxLayout*>(layout())->addWidget(row);
}

void FormSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor edge = mix(pal.color(QPalette::Window), pal.color(QPalette::WindowText), 0.14);
    QPainterPath panel;
    // Half a pixel inwards, the one-pixel outline falls on whole pixels and is not cut off at the
    // edge.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(panel, pal.color(QPalette::Base));
    painter.setPen(QPen(edge, 1));
    painter.drawPath(panel);
    // The lines between rows start where the labels do, as the rows' own dividers.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QList<QWidget*> rows = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* row : rows) {
        // The topmost visible row sits at 0 and gets no line, even when the rows before it are
        // hidden.
        if (!row->isVisibleTo(this) || row->geometry().top() <= 0) continue;
        const int y = row->geometry().top();
        painter.drawLine(inset, y, width() - 2, y);
    }
}

FormRow::FormRow(const QString& label, QWidget* control, QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(minimumHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(FormSection::inset, 6, FormSection::inset - 2, 6);
    layout->setSpacing(12);
    if (label.isEmpty()) {
        layout->addWidget(control);
        return;
    }
    auto* text = new QLabel(label, this);
    text->setObjectName(QStringLiteral("rowLabel"));
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addWidget(control);
}
