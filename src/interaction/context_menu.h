#pragma once

#include "string/photo.h"

#include <QObject>
#include <QPointF>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class StringHost;

/// The right-click menus: one for a photo, one for the bare string. Each is built for the click
/// and thrown away; every item carries what it acts on (a photo's id, a rope index), so the
/// command applies to what was under the pointer when the menu opened even if the string has
/// swung since, and does nothing if that photo has been taken down meanwhile.
class StringMenu : public QObject
{
    Q_OBJECT

public:
    /// One size the Size menu offers: its title and the card scale it sets.
    struct SizeChoice
    {
        const char* title;
        double scale;
    };
    static constexpr std::array<SizeChoice, 4> sizes{
        {{"Small", 0.75}, {"Medium", 1.0}, {"Large", 1.3}, {"Extra Large", 1.6}}};

    explicit StringMenu(StringHost& host, QObject* parent = nullptr);

    /// The menu for view point `p` (none on a demonstration string, or away from string and
    /// photos).
    std::unique_ptr<QMenu> build(QPointF p);

    /// The menu's commands; each takes the item that carries what it acts on.
    void editPhoto(QAction* item);
    void flipPhoto(QAction* item);
    void sizePhoto(QAction* item);
    void keepPhoto(QAction* item);
    void removePhoto(QAction* item);
    void addNailItem(QAction* item);
    void removeNailItem(QAction* item);

    /// Asks before a captioned photo is taken down; unset, a message box asks.
    std::function<bool(const Photo&)> confirmTakeDown;

signals:
    /// Edit Caption & Note… was chosen for the photo `id` (the application opens the editor).
    void editRequested(const PhotoId& id);
    /// The string menu's application commands.
    void addPhotosRequested();
    void settingsRequested();

private:
    Photo* photoOf(const QVariant& data) const;

    StringHost& host_;
};
