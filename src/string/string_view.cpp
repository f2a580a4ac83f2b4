#include "string/string_view.h"

#include "app/frame_rules.h"
#include "platform/desktop.h"
#include "platform/window_system.h"
#include "store/config.h"
#include "store/library.h"
#include "string/geometry.h"
#include "string/notifications.h"

#include <QRandomGenerator>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

StringView::StringView(Desktop& desktop, QWidget* parent) : QWidget(parent), desktop_(desktop)
{
    // The application hands the lift its window system (every workspace, out of task bars, one
    // level up); a view on its own lifts with Qt's window flags alone.
    lift = std::make_unique<LiftController>();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
    setAcceptDrops(true); // photos are hung by dropping them on the string
}

StringView::~StringView() = default;

void StringView::setup()
{
    photos.clear();
    for (PhotoRecord record : Library::load()) {
        record.at = std::clamp(record.at, 2, 57);
        if (auto ph = Photo::make(record))
            photos.push_back(std::move(ph));
    }
    layoutRope();
    refreshClock(false);
    connect(&Notifications::center(), &Notifications::posted, this, &StringView::handleNotification,
            Qt::UniqueConnection);
}

void StringView::layoutRope()
{
    loadPins();
    rope.layoutStraight();
    for (const auto& ph : photos)
        if (rope.isNail(ph->r.at))
            ph->r.at = freeIndex(rope.pts[size_t(ph->r.at)]);
    updateLength();
    update();
    updateDrawnRegion();
}

void StringView::updateLength()
{
    if (!rope.pins.count(0) || !rope.pins.count(n - 1))
        return;
    rope.updateLength(demo ? 1.025 : 1 + cfg().sag);
}

QRectF StringView::contentBox() const
{
    if (!rope.laidOut)
        return {};
    const QRectF b = rope.bounds();
    // Room for cards swinging out sideways and hanging below (the widest card, or the card
    // width of the size setting while none hangs).
    double widest = photos.empty() ? cfg().cardWidth() : 0;
    for (const auto& ph : photos)
        widest = std::max(widest, ph->width());
    const double f = 1.45 * widest;
    QRectF box(b.left() - f - 40, b.top() - 50, b.width() + 2 * f + 80, b.height() + 1.7 * f + 90);
    // Particles add a 180-point square each, once they exist.
    if (toast || photos.empty()) {
        // Below the middle of the string: the message pill or the empty-string hints.
        const QPointF a = rope.pts[30];
        box = box.united(QRectF(a.x() - 260, a.y(), 520, 140));
    }
    return box.intersected(rect());
}

void StringView::showToast(const QString& text)
{
    toast = Toast{text, time + 3.2};
    motion = 1;
    emit frameWanted();
}

void StringView::pluck()
{
    // Moving the previous positions down gives the Verlet chain an upward flick, largest in
    // the middle.
    for (int i = 1; i < n - 1; ++i) {
        if (rope.isNail(i))
            continue;
        rope.old[i].ry() += 7 * std::sin(std::numbers::pi * i / (n - 1));
    }
    for (const auto& ph : photos)
        ph->spin += QRandomGenerator::global()->bounded(3.2) - 1.6;
    motion = 1;
    showToast(QStringLiteral("Your string lives here, behind your windows. Hold ") + peekGlyphs(cfg().peek) +
              QStringLiteral(" to peek."));
}

void StringView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateDrawnRegion();
}

void StringView::handleNotification(const QString& name)
{
    if (name != Notifications::removeNails && name != Notifications::resetString)
        return;
    std::map<int, QPointF> ends;
    for (int k : {0, n - 1})
        if (auto it = rope.pins.find(k); it != rope.pins.end())
            ends.insert(*it);
    rope.pins = name == Notifications::resetString ? std::map<int, QPointF>{} : ends;
    savePins();
    layoutRope();
}
