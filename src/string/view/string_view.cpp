#include "string/view/string_view.h"

#include "interaction/drops.h"
#include "interaction/hanging.h"
#include "interaction/pointer_input.h"
#include "interaction/resize.h"
#include "platform/desktop.h"
#include "platform/start_trace.h"
#include "scene/inline_raster.h"
#include "store/library.h"
#include "string/frame_rate.h"
#include "string/logging.h"
#include "string/notifications.h"

#include <QBackingStore>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

StringView::StringView(Desktop& desktop, QWidget* parent)
    : QWidget(parent), desktop_(desktop), lift_(std::make_unique<LiftController>()), menu_(*this)
{
    // The application hands the lift its window system (every workspace, out of task bars, one
    // level up); a view on its own lifts with Qt's window flags alone.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
    setAcceptDrops(true); // photos are hung by dropping them on the string
    connect(&state_, &StringState::changed, this, [this] {
        update();
        emit frameWanted();
    });
    connect(&menu_, &StringMenu::editRequested, this, &StringView::editRequested);
    connect(&menu_, &StringMenu::addPhotosRequested, this, &StringView::addPhotosRequested);
    connect(&menu_, &StringMenu::settingsRequested, this, &StringView::settingsRequested);
}

StringView::~StringView() = default;

std::unique_ptr<StringView> StringView::makeDemo(Desktop& desktop, QSize size)
{
    auto view = std::make_unique<StringView>(desktop);
    view->setGeometry(QRect(QPoint(0, 0), size));
    view->state_.demo = true;
    view->layoutRope();
    Hanging::hangDemoSamples(view->state_);
    return view;
}

void StringView::setup(std::unique_ptr<PhotoDecoding> decoding)
{
    state_.photos.clear();
    state_.unshown.clear();
    if (!decoding) decoding = startDecoding(Library::load());
    const std::vector<PhotoRecord>& records = decoding->records();
    for (size_t i = 0; i < records.size(); ++i) {
        PhotoRecord record = records[i];
        record.at = std::clamp(record.at, Rope::firstPlace, Rope::lastPlace);
        if (record.scale) record.scale = std::clamp(*record.scale, smallestScale, largestScale);
        // A second record with a hung photo's id, or one of the user's own beyond the twelve a
        // string holds, is kept in the file but not shown.
        const bool own = !record.isSample() && !record.onThisDay;
        if (state_.photos.find(record.id) || (own && state_.photos.roomLeft() <= 0)) {
            qCWarning(lcString) << "a photo stays off the string: its id is taken or the string is full:"
                                << record.file;
            state_.unshown.push_back(std::move(record));
        } else if (auto ph = Photo::make(record, decoding->take(i))) {
            state_.photos.hang(std::move(ph));
        } else {
            qCWarning(lcString) << "a photo stays off the string: its picture can't be read:" << record.file;
            state_.unshown.push_back(std::move(record));
        }
    }
    StartTrace::mark(QStringLiteral("photos decoded (%1 hung)").arg(state_.photos.size()));
    layoutRope();
    refreshClock(false);
    connect(&Notifications::center(), &Notifications::posted, this, &StringView::handleNotification,
            Qt::UniqueConnection);
}

std::unique_ptr<PhotoDecoding> StringView::startDecoding(std::vector<PhotoRecord> records)
{
    // Two threads: the machines this runs on have at least two cores, and the main thread has
    // its window to make meanwhile.
    return std::make_unique<PhotoDecoding>(std::move(records), 2);
}

void StringView::prepareFrame()
{
    // On threads of the pool, as the frame is painted (see paintEvent), two at a time.
    renderer_.prepareCards(state_, wallNow(), devicePixelRatioF(), paintInlineTwo);
}

void StringView::releasePictures()
{
    const ReferenceSeconds now = wallNow();
    for (const auto& ph : state_.photos)
        if (ph->developed(now) >= 1) ph->releasePicture();
}

void StringView::handleNotification(const QString& name)
{
    if (name != Notifications::removeNails && name != Notifications::resetString) return;
    state_.resetNails(name == Notifications::removeNails);
    update();
    updateDrawnRegion();
}

void StringView::layoutRope()
{
    state_.size = size();
    state_.layoutRope();
    update();
    updateDrawnRegion();
}

void StringView::pluck()
{
    state_.pluck();
}

void StringView::setInFront(bool front)
{
    state_.inFront = front;
    update();
}

QScreen* StringView::hostScreen() const
{
    const QWidget* w = window();
    return w ? w->screen() : nullptr;
}

ReferenceSeconds StringView::wallNow() const
{
    return referenceSecondsFromEpoch(desktop_.msecsSinceEpoch());
}

void StringView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    state_.size = size();
    updateDrawnRegion();
}

namespace {

/// A frame that repaints a small part of the window (a breeze's, a hand's at the string) draws
/// little, its copies cut into bands of rows that Qt draws where they are asked: it is painted
/// right here, without handing it to another thread and waiting. A larger one (the first frame,
/// new cards) is painted on a thread of the pool (see paintInline).
void paintScene(const QRegion& dirty, QSize window, const std::function<void()>& paint)
{
    double area = 0;
    for (const QRect& r : dirty)
        area += double(r.width()) * r.height();
    if (area * 4 < double(window.width()) * window.height())
        paint();
    else
        paintInline(paint);
}

} // namespace

void StringView::present(const QRegion& region)
{
    if (!paintStraight(region)) repaint(region);
}

bool StringView::paintStraight(const QRegion& region)
{
    // Only into the image of a translucent window's backing store that Qt has already painted
    // at this size and density (whole device pixels to a point): what Qt's painting would do
    // first, clear the region, is done here by rows (with the touch band, see clearFrame).
    if (!state_.rope.laidOut || !isWindow() || !isVisible() || !updatesEnabled()) return false;
    QWindow* handle = windowHandle();
    QBackingStore* store = backingStore();
    if (!handle || !handle->isExposed() || !store) return false;
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    const qreal dpr = image->devicePixelRatio();
    const int scale = qRound(dpr);
    if (!image->hasAlphaChannel() || image->depth() != 32 || scale < 1 || dpr != scale ||
        dpr != devicePixelRatioF() || image->size() != size() * scale)
        return false;
    const QRegion dirty = region & rect();
    if (dirty.isEmpty()) return true;

    // The server may still be reading the last flush: Qt's (whose answer we never asked for)
    // or ours.
    if (qtFlushed_) {
        fence_.sync();
        qtFlushed_ = false;
    } else {
        fence_.wait();
    }
    const ReferenceSeconds now = wallNow();
    renderer_.clearFrame(*image, dirty, state_, now);
    paintScene(dirty, size(), [&] {
        QPainter p(image);
        p.setClipRegion(dirty);
        renderer_.paint(p, state_, now);
    });
    store->flush(dirty, handle);
    // The question goes out with the input shape's requests when the shape changes (one write
    // to the server instead of two, at every frame of a hand along the string), else alone.
    fence_.ask();
    updateDrawnRegion(frameRegionLag());
    fence_.send();
    emit framePainted();
    return true;
}

void StringView::paintEvent(QPaintEvent* event)
{
    if (!state_.rope.laidOut) return;
    // Only the region that may have changed is cleared, painted and copied (see tick).
    const QRegion dirty = event->region();
    const ReferenceSeconds now = wallNow();
    QPainter p(this);
    // Qt flushes what is painted here once this returns; a frame painted straight into the
    // store must wait for the server to have read it (see paintStraight).
    qtFlushed_ = true;

    // A window of its own is painted straight into its backing store's image, which Qt has just
    // cleared where the frame changes (the window is translucent): no buffer of our own to clear
    // and copy from. The scene may be painted off the main thread (see paintInline), so the
    // widget's painter is closed first. An image without alpha (no translucent visual, or
    // Qt's offscreen platform) is not cleared, and a frame painted over the last would smear.
    QPaintDevice* actual = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (isWindow() && backingStore() && actual && actual == backingStore()->paintDevice() &&
        actual->devType() == QInternal::Image && static_cast<QImage*>(actual)->hasAlphaChannel()) {
        p.end();
        frame_ = QImage();
        auto* image = static_cast<QImage*>(actual);
        paintScene(dirty, size(), [&] {
            QPainter bp(image);
            bp.setClipRegion(dirty);
            renderer_.paint(bp, state_, now);
        });
        updateDrawnRegion(frameRegionLag());
        emit framePainted();
        return;
    }

    // Elsewhere (inside another window, rendered into an image) the scene is painted into a
    // buffer of our own, then copied in one go.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (frame_.size() != pixels) {
        frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        frame_.setDevicePixelRatio(dpr);
    }
    paintScene(dirty, size(), [&] {
        QPainter bp(&frame_);
        bp.setClipRegion(dirty);
        bp.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : dirty)
            bp.fillRect(r, Qt::transparent);
        bp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        renderer_.paint(bp, state_, now);
    });
    // A window of its own is cleared to the frame; inside another window (the welcome window's
    // demonstration) the frame lies over what is painted beneath it.
    if (isWindow()) p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : dirty)
        p.drawImage(r, frame_, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    updateDrawnRegion(frameRegionLag());
    emit framePainted();
}

double StringView::frameRegionLag() const
{
    // While nobody is near, a second behind is soon enough: a pointer coming near makes the next
    // frame work the region out at once (see tick), before it can reach a card. (In a breeze a
    // quarter of a second cost about 2 % of the program's work.) While someone is near, every
    // second frame: the string and the cards move a few points between two frames of a hand
    // along them, and a click on a card's edge a thirtieth of a second behind them still lands
    // on the card's shadow; working the region out took a fifteenth of such a frame.
    return relaxedRegion_ ? 1.0 : 0.03;
}

void StringView::updateDrawnRegion(double mayLag)
{
    // Working the region out takes the union of some hundreds of boxes, and a new input shape
    // costs the X server too: frames of a breeze or a hand at the string would pay both at every
    // frame. A region that lags behind by longer than now asked for is worked out at once.
    // One brought in front or sent back takes a shape of another kind: that never waits.
    const bool band = !state_.inFront || state_.demo;
    const double up = desktop_.uptime();
    if (up - regionAt_ < mayLag && pendingLag_ <= mayLag && band == regionBand_) {
        regionPending_ = true;
        pendingLag_ = std::max(pendingLag_, mayLag);
        return;
    }
    pendingLag_ = 0;
    regionBand_ = band;
    regionPending_ = false;
    regionAt_ = up;
    const QRegion r = SceneRenderer::drawnRegion(state_);
    if (r != drawnRegion_) {
        drawnRegion_ = r;
        emit drawnRegionChanged();
    }
}

// --- Events, handed to the interaction handlers.

void StringView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    PointerInput::press(*this, event->position(), 1);
    event->accept();
}

void StringView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press of a double-click here (a third press comes as a plain
    // press again), which is exactly a click count of two.
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    PointerInput::press(*this, event->position(), 2);
    event->accept();
}

void StringView::mouseMoveEvent(QMouseEvent* event)
{
    PointerInput::move(*this, event->position());
    event->accept();
}

void StringView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    PointerInput::release(*this, event->position());
    event->accept();
}

void StringView::dragEnterEvent(QDragEnterEvent* event)
{
    // Whatever comes is welcome to try; the drop itself decides.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void StringView::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void StringView::dropEvent(QDropEvent* event)
{
    if (event->mimeData() && takeDrop(*this, *event->mimeData(), event->position())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void StringView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = menu_.build(event->pos());
    if (!menu) {
        event->ignore();
        return;
    }
    event->accept();
    menu->exec(event->globalPos());
}

void StringView::wheelEvent(QWheelEvent* event)
{
    wheelResize(state_, *event);
}

bool StringView::event(QEvent* event)
{
    // A pinch over a card resizes it; anything else, and a pinch away from the cards, goes the
    // ordinary way.
    if (event->type() == QEvent::NativeGesture &&
        pinchResize(state_, *static_cast<QNativeGestureEvent*>(event)))
        return true;
    // The window may lie elsewhere on the desktop now: the pointer is mapped afresh.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
        event->type() == QEvent::ScreenChangeInternal)
        mappedPointer_.reset();
    return QWidget::event(event);
}

void StringView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!state_.demo) return;
    // The demonstration string lives inside another window, where no application clock drives
    // it: it runs its own frames while it can be seen, at the rate each frame asks for next, as
    // the real string does (full while it swings or the pointer is near, slower while it rests
    // under its lights, 5 a second when nothing happens). Shown again, it starts at full rate.
    // Its waits come from a pacer, so each rate is kept on average (see FramePacer).
    delete ownTimer_;
    ownTimer_ = new QTimer(this);
    ownTimer_->setTimerType(Qt::PreciseTimer);
    ownTimer_->setSingleShot(true);
    connect(ownTimer_, &QTimer::timeout, this, [this, hz = FrameRate::full]() mutable {
        if (!isVisible()) return;
        const double next = tick(hz);
        const double now = double(ownClock_.nsecsElapsed()) / 1e6;
        if (next != hz) {
            hz = next;
            ownPacer_.start(hz, now);
        }
        ownTimer_->start(ownPacer_.next(now));
    });
    ownClock_.start();
    ownPacer_.start(FrameRate::full, 0);
    ownTimer_->start(ownPacer_.next(0));
}

void StringView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (ownTimer_) ownTimer_->stop();
}
