#include "almanac/sound.h"
#include "string/string_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// The right-click menus: one for a photo, one for the bare string. Each is built for the click
// and thrown away; every item carries what it acts on, so the command applies to what was under
// the pointer when the menu opened even if the string has swung since.

namespace {

QVariant photoData(Photo* photo)
{
    return QVariant::fromValue(static_cast<void*>(photo));
}

// The photo an item names, if it still hangs. Only photos on the string are ever touched, so an
// item outliving its photo does nothing.
Photo* hungPhoto(const std::vector<std::unique_ptr<Photo>>& photos, const QVariant& data)
{
    if (data.metaType() != QMetaType::fromType<void*>()) return nullptr;
    const void* wanted = data.value<void*>();
    for (const auto& ph : photos)
        if (ph.get() == wanted) return ph.get();
    return nullptr;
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

std::unique_ptr<QMenu> StringView::contextMenu(QPointF p)
{
    if (demo) return nullptr;
    auto menu = std::make_unique<QMenu>();
    auto item = [this](QMenu* into, const QString& title, const QVariant& carried,
                       void (StringView::*action)(QAction*)) {
        QAction* a = into->addAction(title);
        a->setData(carried);
        connect(a, &QAction::triggered, this, [this, a, action] { (this->*action)(a); });
        return a;
    };

    if (Photo* ph = photo(p)) {
        item(menu.get(), QStringLiteral("Turn Over"), photoData(ph), &StringView::flipPhoto);
        QMenu* sizeMenu = menu->addMenu(QStringLiteral("Size"));
        // The check mark goes to the size nearest the photo's own; a tie goes to the smaller.
        const double current = ph->r.scale.value_or(1.0);
        size_t nearest = 0;
        for (size_t i = 1; i < sizes.size(); ++i)
            if (std::abs(sizes[i].scale - current) < std::abs(sizes[nearest].scale - current)) nearest = i;
        for (size_t i = 0; i < sizes.size(); ++i) {
            QAction* a = item(sizeMenu, QString::fromUtf8(sizes[i].title),
                              QVariantList{photoData(ph), sizes[i].scale}, &StringView::sizePhoto);
            a->setCheckable(true);
            a->setChecked(i == nearest);
        }
        if (ph->r.onThisDay)
            item(menu.get(), QStringLiteral("Keep on String"), photoData(ph), &StringView::keepPhoto);
        menu->addSeparator();
        item(menu.get(), QStringLiteral("Remove Photo"), photoData(ph), &StringView::removePhoto);
        return menu;
    }

    if (const std::optional<int> i = nearestPoint(p, 30)) {
        // The ends are nails for good: they can be neither added nor taken away.
        const std::optional<int> k = pinNear(p, 14);
        if (k && *k != 0 && *k != n - 1)
            item(menu.get(), QStringLiteral("Remove Nail"), *k, &StringView::removeNailItem);
        else if (*i != 0 && *i != n - 1)
            item(menu.get(), QStringLiteral("Add Nail Here"), *i, &StringView::addNailItem);
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Add Photos…")), &QAction::triggered, this,
                &StringView::addPhotosRequested);
        connect(menu->addAction(QStringLiteral("Settings…")), &QAction::triggered, this,
                &StringView::settingsRequested);
        return menu;
    }
    return nullptr;
}

void StringView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = contextMenu(event->pos());
    if (!menu) {
        event->ignore();
        return;
    }
    event->accept();
    menu->exec(event->globalPos());
}

void StringView::flipPhoto(QAction* item)
{
    Photo* ph = item ? hungPhoto(photos, item->data()) : nullptr;
    if (!ph) return;
    ph->flipTarget = 1 - ph->flipTarget;
    motion = 1;
    Sound::rustle(0.6);
}

void StringView::sizePhoto(QAction* item)
{
    const QVariantList pair = item ? item->data().toList() : QVariantList{};
    Photo* ph = pair.size() == 2 ? hungPhoto(photos, pair[0]) : nullptr;
    bool ok = false;
    const double v = pair.size() == 2 ? pair[1].toDouble(&ok) : 0;
    if (!ph || !ok) return;
    resize(*ph, v);
    // The card swings even when the size stays, so the choice is seen to be taken.
    ph->spin += 1.2;
    motion = 1;
    save();
}

void StringView::keepPhoto(QAction* item)
{
    Photo* ph = item ? hungPhoto(photos, item->data()) : nullptr;
    if (!ph || roomLeft() < 1) return;
    ph->r.onThisDay = false;
    save();
}

void StringView::removePhoto(QAction* item)
{
    const QVariant carried = item ? item->data() : QVariant();
    const Photo* ph = hungPhoto(photos, carried);
    if (!ph) return;
    // Samples are the program's own, and a photo with no words loses nothing: only a caption or a
    // note the user wrote is worth a question.
    const bool ask = (!ph->r.caption.isEmpty() || !ph->r.note.isEmpty()) && !ph->r.isSample();
    if (ask && !(confirmTakeDown ? confirmTakeDown(*ph) : askTakeDown())) return;
    // The question runs its own event loop: look the photo up again in case it went meanwhile.
    if (Photo* still = hungPhoto(photos, carried)) remove(still);
}

void StringView::addNailItem(QAction* item)
{
    bool ok = false;
    const int i = item ? item->data().toInt(&ok) : 0;
    if (ok && item->data().metaType() == QMetaType::fromType<int>()) addNail(i);
}

void StringView::removeNailItem(QAction* item)
{
    bool ok = false;
    const int k = item ? item->data().toInt(&ok) : 0;
    if (ok && item->data().metaType() == QMetaType::fromType<int>()) removeNail(k);
}
