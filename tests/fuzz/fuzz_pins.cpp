// The stored nails as a person may type them into Strandel.conf: the input is the body of the
// [pins] group. Whatever it says, the string gets its two end nails, every nail on a rope point
// and inside the view, and the nails stored again read back the same.

#include "fuzz_support.h"

#include "store/defaults.h"
#include "string/nails.h"
#include "string/rope.h"

#include <QFile>

#include <cmath>

namespace {

void checkNails(const std::map<int, QPointF>& pins, QSizeF size, const char* what)
{
    require(pins.count(0) == 1 && pins.count(Rope::n - 1) == 1, what);
    for (const auto& [index, p] : pins) {
        require(index >= 0 && index < Rope::n, what);
        require(std::isfinite(p.x()) && std::isfinite(p.y()), what);
        require(Rope::clampPin(p, size) == p, what);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchFolder() + QStringLiteral("/pins.conf");
    writeInput(path, QByteArrayLiteral("[pins]\n") + inputBytes(data, size));
    std::optional<QVariantMap> stored;
    {
        Defaults store(path);
        stored = store.map(QStringLiteral("pins"));
    }

    // The string's window spans the screen's width and at most 660 points of its height.
    for (const QSizeF view : {QSizeF(1920, 660), QSizeF(7680, 660), QSizeF(800, 200)}) {
        const std::map<int, QPointF> pins = pinsFromStored(stored, view);
        checkNails(pins, view, "the stored nails give the end nails, on the rope, inside the view");
        const std::map<int, QPointF> again = pinsFromStored(pinsToStored(pins, view), view);
        require(again.size() == pins.size(), "nails stored again read back as many");
        for (const auto& [index, p] : pins) {
            const auto it = again.find(index);
            require(it != again.end(), "nails stored again keep their rope points");
            require(std::abs(it->second.x() - p.x()) < 1e-6 && std::abs(it->second.y() - p.y()) < 1e-6,
                    "nails stored again keep their places");
        }
    }
    return 0;
}
