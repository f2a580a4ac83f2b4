#include "almanac/sound.h"
#include "interaction/lift_controller.h"
#include "store/image_import.h"
#include "store/library.h"
#include "string/string_view.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <algorithm>

QPointF StringView::screenPoint(QPointF p) const
{
    return mapToGlobal(p);
}

void StringView::startLift(Photo& ph)
{
    QWidget* w = window();
    QScreen* screen = w ? w->screen() : nullptr;
    if (!screen) return;

    // The large card wants a sharper picture than the string's small copy; the copy will do when
    // the stored file can't be read.
    QImage picture = ph.thumb;
    if (auto stored = loadImage(photoURL(ph.r.file), 2400)) picture = std::move(*stored);

    ph.lifted = true;
    ph.spin = 0;
    Sound::rustle(0.5);

    // A photo turned over, or on its way over, lifts showing its back.
    const bool back = ph.flipTarget > 0.5;
    const bool holi = festival == Festival::holi;

    // Put back on the string with a snap and a little swing. The photo may have been taken down
    // and the view closed while the card was away, so both are looked up again first.
    QPointer<StringView> self(this);
    Photo* which = &ph;
    auto settle = [self, which] {
        StringView* v = self;
        if (!v) return;
        const auto& list = v->photos;
        const bool hung =
            std::any_of(list.begin(), list.end(), [which](const auto& p) { return p.get() == which; });
        if (hung) {
            which->lifted = false;
            which->lastV = QPointF(0, 0);
            which->spin = QRandomGenerator::global()->bounded(4.0) - 2;
        }
        Sound::snap(1);
        v->motion = 1;
        v->update();
    };

    lift->show(ph, picture, back, ph.developed(wallNow()), holi,
               LiftScreen{screen->geometry(), screen->devicePixelRatio()}, screenPoint(cardCenter(ph)),
               ph.layout().size, ph.angle, std::move(settle));
}
