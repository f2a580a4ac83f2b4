#include "interaction/context_menu.h"

#include "almanac/sound.h"
#include "interaction/hanging.h"
#include "interaction/resize.h"
#include "interaction/string_host.h"
#include "string/string_state.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Rope indices a right click reaches: the string within this distance, a nail within that.
constexpr double stringReach = 30;
constexpr double nailReach = 14;

QVariant photoData(const Photo& photo)
{
    return QVariant::fromValue(photo.id());
}

bool askTakeDown()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Strandel"),
                    QStringLiteral("Take this photo down?"));
    box.setInformativeText(QStringLiteral("Its caption and note will be lost."));
    QPushButton* takeDown = box.addButton(QStringLiteral("Take Down"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(takeDown);
    box.setEscapeButton(cancel);
    // The program sits behind every window: the question must come to the front to be seen.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.exec();
    return box.clickedButton() == takeDown;
}

} // namespace

StringMenu::StringMenu(StringHost& host, QObject* parent) : QObject(parent), host_(host)
{
}

// The photo an item names, if it still hangs. Only photos on the string are ever touched, so an
// item outliving its photo does nothing.
Photo* StringMenu::photoOf(const QVariant& data) const
{
    if (data.metaType() != QMetaType::fromType<PhotoId>()) return nullptr;
    return host_.state().photos.find(data.value<PhotoId>());
}

std::unique_ptr<QMenu> StringMenu::build(QPointF p)
{
    StringState& s = host_.state();
    if (s.demo) return nullptr;
    auto menu = std::make_unique<QMenu>();
    auto item = [this](QMenu* into, const QString& title, const QVariant& carried,
                       void (StringMenu::*action)(QAction*)) {
        QAction* a = into->addAction(title);
        a->setData(carried);
        connect(a, &QAction::triggered, this, [this, a, action] { (this->*action)(a); });
        return a;
    };

    if (const Photo* ph = s.photos.at(s.rope, p)) {
        item(menu.get(), QStringLiteral("Edit Caption && Note…"), photoData(*ph), &StringMenu::editPhoto);
        item(menu.get(), QStringLiteral("Turn Over"), photoData(*ph), &StringMenu::flipPhoto);
        QMenu* sizeMenu = menu->addMenu(QStringLiteral("Size"));
        // The check mark goes to the size nearest the photo's own; a tie goes to the smaller.
        const double current = ph->r.scale.value_or(1.0);
        size_t nearest = 0;
        for (size_t i = 1; i < sizes.size(); ++i)
            if (std::abs(sizes[i].scale - current) < std::abs(sizes[nearest].scale - current)) nearest = i;
        for (size_t i = 0; i < sizes.size(); ++i) {
            QAction* a = item(sizeMenu, QString::fromUtf8(sizes[i].title),
                              QVariantList{photoData(*ph), sizes[i].scale}, &StringMenu::sizePhoto);
            a->setCheckable(true);
            a->setChecked(i == nearest);
        }
        if (ph->r.onThisDay)
            item(menu.get(), QStringLiteral("Keep on String"), photoData(*ph), &StringMenu::keepPhoto);
        menu->addSeparator();
        item(menu.get(), QStringLiteral("Remove Photo"), photoData(*ph), &StringMenu::removePhoto);
        return menu;
    }

    if (const std::optional<int> i = s.rope.nearestPoint(p, stringReach)) {
        // The ends are nails for good: they can be neither added nor taken away.
        const std::optional<int> k = s.pinNear(p, nailReach);
        if (k && *k != 0 && *k != StringState::n - 1)
            item(menu.get(), QStringLiteral("Remove Nail"), *k, &StringMenu::removeNailItem);
        else if (*i != 0 && *i != StringState::n - 1)
            item(menu.get(), QStringLiteral("Add Nail Here"), *i, &StringMenu::addNailItem);
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Add Photos…")), &QAction::triggered, this,
                &StringMenu::addPhotosRequested);
        connect(menu->addAction(QStringLiteral("Settings…")), &QAction::triggered, this,
                &StringMenu::settingsRequested);
        return menu;
    }
    return nullptr;
}

void StringMenu::editPhoto(QAction* item)
{
    if (const Photo* ph = item ? photoOf(item->data()) : nullptr) emit editRequested(ph->id());
}

void StringMenu::flipPhoto(QAction* item)
{
    Photo* ph = item ? photoOf(item->data()) : nullptr;
    if (!ph) return;
    ph->flipTarget = 1 - ph->flipTarget;
    host_.state().motion = 1;
    Sound::rustle(0.6);
}

void StringMenu::sizePhoto(QAction* item)
{
    const QVariantList pair = item ? item->data().toList() : QVariantList{};
    Photo* ph = pair.size() == 2 ? photoOf(pair[0]) : nullptr;
    bool ok = false;
    const double v = pair.size() == 2 ? pair[1].toDouble(&ok) : 0;
    if (!ph || !ok) return;
    StringState& s = host_.state();
    resizePhoto(s, *ph, v);
    // The card swings even when the size stays, so the choice is seen to be taken.
    ph->spin += 1.2;
    s.motion = 1;
    s.save();
}

void StringMenu::keepPhoto(QAction* item)
{
    Photo* ph = item ? photoOf(item->data()) : nullptr;
    if (!ph || host_.state().photos.roomLeft() < 1) return;
    ph->r.onThisDay = false;
    host_.state().save();
}

void StringMenu::removePhoto(QAction* item)
{
    const QVariant carried = item ? item->data() : QVariant();
    const Photo* ph = photoOf(carried);
    if (!ph) return;
    // Samples are the program's own, and a photo with no words loses nothing: only a caption or a
    // note the user wrote is worth a question.
    const bool ask = (!ph->r.caption.isEmpty() || !ph->r.note.isEmpty()) && !ph->r.isSample();
    if (ask && !(confirmTakeDown ? confirmTakeDown(*ph) : askTakeDown())) return;
    // The question runs its own event loop: look the photo up again in case it went meanwhile.
    if (const Photo* still = photoOf(carried)) Hanging::remove(host_.state(), still->id());
}

void StringMenu::addNailItem(QAction* item)
{
    bool ok = false;
    const int i = item ? item->data().toInt(&ok) : 0;
    if (ok && item->data().metaType() == QMetaType::fromType<int>()) host_.state().addNail(i);
}

void StringMenu::removeNailItem(QAction* item)
{
    bool ok = false;
    const int k = item ? item->data().toInt(&ok) : 0;
    if (ok && item->data().metaType() == QMetaType::fromType<int>()) host_.state().removeNail(k);
}
