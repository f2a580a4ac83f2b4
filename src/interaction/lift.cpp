#include "interaction/lift.h"

#include "almanac/sound.h"
#include "interaction/lift_controller.h"
#include "interaction/string_host.h"
#include "store/image_import.h"
#include "store/library.h"
#include "string/string_state.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>

namespace {

// The large card is drawn from a sharper copy of the picture than the string's.
constexpr int liftedPictureSize = 2400;

} // namespace

void startLift(StringHost& host, Photo& ph, const QImage* gray)
{
    QScreen* screen = host.hostScreen();
    if (!screen) return;

    // The large card wants a sharper picture than the string's small copy; the copy will do when
    // the stored file can't be read.
    QImage picture;
    if (auto stored = loadImage(photoURL(ph.r.file), liftedPictureSize))
        picture = std::move(*stored);
    else
        picture = ph.picture();

    ph.lifted = true;
    ph.spin = 0;
    Sound::rustle(0.5);

    StringState& s = host.state();
    // A photo turned over, or on its way over, lifts showing its back.
    const bool back = ph.flipTarget > 0.5;
    const bool holi = s.clock.festival == Festival::holi;

    // Put back on the string with a snap and a little swing. The photo may have been taken down
    // and the view closed while the card was away, so both are looked up again first.
    QPointer<StringState> alive(&s);
    auto settle = [alive, id = ph.id()] {
        StringState* state = alive;
        if (!state) return;
        if (Photo* which = state->photos.find(id)) {
            which->lifted = false;
            which->lastV = QPointF(0, 0);
            which->spin = QRandomGenerator::global()->bounded(4.0) - 2;
        }
        Sound::snap(1);
        state->motion = 1;
        emit state->changed();
    };

    host.lift().show(ph, picture, gray, back, ph.developed(host.wallNow()), holi,
                     LiftScreen{screen->geometry(), screen->devicePixelRatio()},
                     host.toScreen(PhotoList::cardCenter(s.rope, ph)), ph.layout().size, ph.angle,
                     std::move(settle));
}
