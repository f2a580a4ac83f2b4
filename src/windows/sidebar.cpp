/*
 * Fills a list with the pane titles and paints each row through a delegate. The row number doubles
 * as the index into `panes`: the constructor adds the items in table order, and the delegate takes
 * the badge from the table but the title from the item. Sorting, inserting or removing items would
 * therefore put badges beside the wrong titles or index outside the table.
 */
#include "windows/sidebar.h"

#include "windows/badge.h"
#include "windows/panes.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace {

// Rows drawn as the pill a desktop sidebar shows: rounded, inset from the edges, the badge keeps
// its own colours on the selected row.
class PaneDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is constant, so rows do not grow with the font.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), Sidebar::rowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses one painter for its rows, so the pen, font and hint set here must be
        // undone at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A row 196 wide and 34 high gives a pill of 180 by 32.
        const QRectF pill = QRectF(option.rect).adjusted(8, 1, -8, -1);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        if (selected) {
            QPainterPath shape;
            shape.addRoundedRect(pill, 7, 7);
            painter->fillPath(shape, pal.color(QPalette::Highlight));
        } else if (option.state & QStyle::State_MouseOver) {
            QPainterPath shape;
            shape.addRoundedRect(pill, 7, 7);
            QColor hover = pal.color(QPalette::WindowText);
            hover.setAlphaF(0.07f);
            painter->fillPath(shape, hover);
        }
        const auto& pane = panes[std::size_t(index.row())];
        const double b = Sidebar::badgeSize;
        // In that pill the badge has 6 above and below it and 8 to its left.
        const QRectF badge(pill.left() + 8, pill.center().y() - b / 2, b, b);
        Badge::paint(*painter, badge, pane.icon, pane.color.color());
        // The text starts 10 after the badge, 38 from the pill's left edge, and stops 8 short of
        // its right edge.
        const QRectF label = pill.adjusted(badge.right() - pill.left() + 10, 0, -8, 0);
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
        painter->setFont(option.font);
        painter->drawText(label, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

Sidebar::Sidebar(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(fixedWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    // The view does not take ownership of a delegate; having the sidebar as its parent is what
    // deletes it.
    setItemDelegate(new PaneDelegate(this));
    setSpacing(0);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 10, 0, 0);
    // The sidebar sits on a shade of the window's own colour, a step away from the form.
    QPalette pal = palette();
    const QColor window = pal.color(QPalette::Window);
    // A light window is darkened slightly, its value divided by 1.04, and a dark one lightened by
    // a factor of 1.15.
    const QColor shade = window.lightnessF() > 0.5f ? window.darker(104) : window.lighter(115);
    pal.setColor(QPalette::Base, shade);
    pal.setColor(QPalette::Window, shade); // under the margin above the first row
    setPalette(pal);
    setAutoFillBackground(true);
    for (const Pane& pane : panes) {
        // Giving the list as parent also appends the item and hands over its ownership.
        auto* item =
            new QListWidgetItem(QString::fromUtf8(pane.title.data(), qsizetype(pane.title.size())), this);
        item->setSizeHint(QSize(fixedWidth, rowHeight));
    }
}
