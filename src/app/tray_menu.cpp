/*
 * Builds the tray icon and its menu and turns each chosen item into a signal of TrayMenu, changing
 * no setting itself. refresh reads the flags and peek keys back into the items whenever the menu
 * is about to open, so a stored change shows at the next opening. statusIcon draws the icon in
 * code, at three sizes.
 */
#include "app/tray_menu.h"

#include "store/config.h"
#include "store/defaults.h"
#include "store/peek_keys.h"
#include "store/settings_table.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

QIcon statusIcon()
{
    // A 20 × 18 drawing: the string's curve and two little cards hanging from it. Drawn in the
    // panel's text colour and marked as a mask so panels that tint icons may recolour it.
    QIcon icon;
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    // Draws the same 20 × 18 picture at one, two and three times the size; the scaled painter lets
    // the pen and the coordinates stay in the small picture's units.
    for (int scale : {1, 2, 3}) {
        QPixmap pm(20 * scale, 18 * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap));
        QPainterPath string(QPointF(1.5, 3));
        // The control point at y 10 pulls the curve down to 6.5 at x 10, halfway between it and
        // the ends at y 3.
        string.quadTo(QPointF(10, 10), QPointF(18.5, 3));
        p.drawPath(string);
        for (auto [at, angle] : {std::pair{QPointF(5.5, 5.2), 0.12}, std::pair{QPointF(12.5, 6.2), -0.1}}) {
            p.save();
            p.translate(at);
            p.rotate(angle * 180 / M_PI);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(-2.6, 0.8, 5.2, 7.6));
            p.fillRect(QRectF(-1.8, 1.6, 3.6, 4.4), ink);
            p.restore();
        }
        p.end();
        icon.addPixmap(pm);
    }
    icon.setIsMask(true);
    return icon;
}

TrayMenu::TrayMenu(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>())
{
    item = new QSystemTrayIcon(statusIcon(), this);
    item->setToolTip(QStringLiteral("Strandel"));
    QMenu* m = menu_.get();
    connect(m, &QMenu::aboutToShow, this, &TrayMenu::refresh);

    QAction* find = m->addAction(QStringLiteral("Find My String"), this, &TrayMenu::findStringChosen);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* add = m->addAction(QStringLiteral("Add Photos…"), this, &TrayMenu::addPhotosChosen);
    add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m->addSeparator();
    onTopItem =
        m->addAction(QStringLiteral("Keep String in Front of Windows"), this, &TrayMenu::keepInFrontChosen);
    // A click flips the tick at once, before the caller has stored anything; refresh sets it again
    // from the stored flag.
    onTopItem->setCheckable(true);
    hideItem = m->addAction(QStringLiteral("Hide String"), this, &TrayMenu::hideChosen);
    hintItem = m->addAction(QString());
    hintItem->setEnabled(false);
    m->addSeparator();
    QAction* settings = m->addAction(QStringLiteral("Settings…"), this, &TrayMenu::settingsChosen);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m->addAction(QStringLiteral("About Strandel"), this, &TrayMenu::aboutChosen);
    m->addSeparator();
    QAction* quit = m->addAction(QStringLiteral("Quit Strandel"), this, &TrayMenu::quitChosen);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The hint has no text until this first call.
    refresh();
    item->setContextMenu(m);
    // A left click on the icon opens the same menu, as a panel's status items usually do.
    connect(item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
    });
    item->show();
}

// item is a child object, deleted by the QObject base after the members, so without this menu_
// would be destroyed while the icon still had it as its menu.
TrayMenu::~TrayMenu()
{
    // The icon lets go of the menu before the menu goes.
    item->setContextMenu(nullptr);
}

void TrayMenu::refresh()
{
    const Defaults& store = Defaults::shared();
    onTopItem->setChecked(readFlag(store, Key::onTop));
    // The label names what a click will do, so a hidden string gives Show String.
    hideItem->setText(readFlag(store, Key::hidden) ? QStringLiteral("Show String")
                                                   : QStringLiteral("Hide String"));
    hintItem->setText(QStringLiteral("Hold ") + peekGlyphs(cfg().peek) +
                      QStringLiteral(" to peek at your string"));
}
