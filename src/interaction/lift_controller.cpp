#include "interaction/lift_controller.h"

#include "cards/card_render.h"
#include "interaction/lift_view.h"
#include "interaction/logging.h"
#include "platform/window_system.h"
#include "store/day_key.h"
#include "string/photo.h"

#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

QSizeF liftedSize(QSizeF onString, QSizeF screen)
{
    if (onString.isEmpty()) return onString;
    const double a = onString.width() / onString.height();
    const double w = std::min(a * 0.74 * screen.height(), 0.55 * screen.width());
    return {w, w / a};
}

LiftController::LiftController(WindowSystem* windows) : view(std::make_unique<LiftView>()), windows_(windows)
{
}

LiftController::~LiftController()
{
    // The view belongs to the controller, not to the window it happens to sit in.
    if (QWidget* w = win) {
        view->setParent(nullptr);
        delete w;
    }
}

void LiftController::show(const Photo& photo, const QImage& image, const QImage* gray, bool back,
                          double develop, bool holi, const LiftScreen& screen, QPointF from, QSizeF size,
                          double angle, std::function<void()> action)
{
    // A newer lift puts the previous photo straight back on the string.
    if (done) {
        auto previous = std::move(done);
        done = nullptr;
        previous();
    }

    const QSizeF to = liftedSize(size, screen.frame.size());
    auto card = renderCard(photo, to.width(), image, back, develop, holi, screen.pixelRatio, gray);
    if (!card) {
        qCWarning(lcInteraction) << "the lifted card could not be made at" << to << "and density"
                                 << screen.pixelRatio;
        // Nothing to show: the photo goes back at once, and a window still showing an earlier
        // card (its photo is back already) goes too.
        closeWindow();
        t = target = 0;
        if (action) action();
        return;
    }

    QWidget* w = win;
    if (!w) {
        w = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                     Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                     Qt::NoDropShadowWindowHint);
        w->setWindowTitle(QStringLiteral("Strandel"));
        w->setAttribute(Qt::WA_TranslucentBackground);
        w->setAttribute(Qt::WA_NoSystemBackground);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->setAttribute(Qt::WA_X11DoNotAcceptFocus);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->setParent(w);
        win = w;
    }
    w->setGeometry(screen.frame);
    view->setGeometry(QRect(QPoint(0, 0), screen.frame.size()));
    view->show();

    view->card = std::move(card);
    view->fromSize = size;
    view->toSize = to;
    view->from = local(from, screen.frame);
    view->angle = angle;
    view->date.reset();
    if (photo.r.date) view->date = dayKey(fromReferenceSeconds(*photo.r.date), u"d MMMM yyyy");

    t = 0;
    target = 1;
    done = std::move(action);
    view->t = 0;

    const bool reused = w->isVisible();
    if (windows_ && !reused) {
        // The same treatment as the string window (every workspace, no task bar or pager), but in
        // front of all windows. Stated before the window is mapped, so the window manager takes
        // it that way from the start, and again by the window system after every map.
        w->winId();
        windows_->makeDesktopWindow(w->windowHandle());
        windows_->setInFront(w->windowHandle(), true);
        // Qt already gives the window no input region, but the window manager's frame around it
        // would still catch clicks: an input shape stated again after the map is copied to the
        // frame. (Without a compositor the window system cuts the visible shape to the same empty
        // region, so the lift is then not seen at all rather than blacking out the screen.)
        windows_->setInputShape(w->windowHandle(), QRegion());
    }
    w->show();
    // A window just mapped comes up in front of its layer; one kept from an earlier lift is
    // brought forward again.
    if (reused) w->raise();
    view->update();
}

void LiftController::release(QPointF to, double angle)
{
    if (const QWidget* w = win) view->from = local(to, QRectF(w->geometry()));
    view->angle = angle;
    target = 0;
}

void LiftController::tick()
{
    if (!active()) return;
    if (std::abs(target - t) < 0.002) {
        t = target;
    } else {
        t += (target - t) * 0.2;
        view->t = t;
        view->update();
    }
    if (target == 0 && t < 0.015) {
        closeWindow();
        auto action = std::move(done);
        done = nullptr;
        if (action) action();
    }
}

bool LiftController::active() const
{
    const QWidget* w = win;
    return w && w->isVisible();
}

void LiftController::closeWindow()
{
    view->card.reset();
    QWidget* w = win;
    if (!w) return;
    w->hide();
    // The view outlives the window: it is taken out before the window goes.
    view->setParent(nullptr);
    w->deleteLater();
    win = nullptr;
}
