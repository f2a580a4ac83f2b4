/*
 * Builds the tray icon and its menu for App and carries out the commands chosen there. Commands
 * that change a state write a flag to the shared Defaults and then call applyVisibility or
 * readKeys; the menu reads the flags back in menuWillOpen just before it opens. Finding the string
 * and hanging files both clear the hidden flag first, so their result can be seen.
 */
#include "app/app.h"

#include "platform/desktop.h"
#include "store/config.h"
#include "store/defaults.h"
#include "string/string_view.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

QIcon statusIcon()
{
    // A 20 × 18 drawing: the string's curve and two little cards hanging from it. Drawn in the
    // panel's text colour and marked as a mask so panels that tint icons may recolour it.
    QIcon icon;
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    // One pixmap each at 20 × 18, 40 × 36 and 60 × 54, so the icon has a sharp drawing for larger
    // sizes. The painter is scaled to match, so the coordinates below stay in the 20 × 18 space.
    for (int scale : {1, 2, 3}) {
        QPixmap pm(20 * scale, 18 * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap));
        QPainterPath string(QPointF(1.5, 3));
        string.quadTo(QPointF(10, 10), QPointF(18.5, 3));
        p.drawPath(string);
        for (auto [at, angle] : {std::pair{QPointF(5.5, 5.2), 0.12}, std::pair{QPointF(12.5, 6.2), -0.1}}) {
            p.save();
            p.translate(at);
            // The angles are in radians and rotate takes degrees: 0.12 becomes about 6.9,
            // clockwise as y points down, and -0.1 about -5.7, the other way.
            p.rotate(angle * 180 / M_PI);
            p.setBrush(Qt::NoBrush);
            // x runs from -2.6 to 2.6, so the card turns around a point just above the middle of
            // its top edge.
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

void App::buildMenu()
{
    item = new QSystemTrayIcon(statusIcon(), this);
    item->setToolTip(QStringLiteral("Strandel"));
    menu_ = new QMenu();
    connect(menu_, &QMenu::aboutToShow, this, &App::menuWillOpen);

    QAction* find = menu_->addAction(QStringLiteral("Find My String"), this, &App::findString);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* add = menu_->addAction(QStringLiteral("Add Photos…"), this, &App::addPhotos);
    add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    menu_->addSeparator();
    onTopItem = menu_->addAction(QStringLiteral("Keep String in Front of Windows"), this, &App::toggleOnTop);
    onTopItem->setCheckable(true);
    hideItem = menu_->addAction(QStringLiteral("Hide String"), this, &App::toggleHidden);
    // The text is set in menuWillOpen, because it names the peek keys in the current
    // configuration; the item is disabled since it only informs.
    hintItem = menu_->addAction(QString());
    hintItem->setEnabled(false);
    menu_->addSeparator();
    // "Settings…" (Ctrl+,) joins here once the Settings window exists.
    menu_->addAction(QStringLiteral("About Strandel"), this, &App::about);
    menu_->addSeparator();
    QAction* quit = menu_->addAction(QStringLiteral("Quit Strandel"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The string's own right-click menu offers two of these commands too.
    connect(view, &StringView::addPhotosRequested, this, &App::addPhotos, Qt::UniqueConnection);
    connect(view, &StringView::settingsRequested, this, &App::openSettings, Qt::UniqueConnection);

    // Fills in the hint and the states once before the tray gets the menu, without waiting for the
    // first opening.
    menuWillOpen();
    item->setContextMenu(menu_);
    // A left click on the icon opens the same menu, as a panel's status items usually do.
    connect(item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            menu_->popup(QCursor::pos());
    });
    item->show();
}

void App::menuWillOpen()
{
    const Defaults& store = Defaults::shared();
    // setChecked doesn't emit triggered, so this can't run toggleOnTop and flip the flag again.
    onTopItem->setChecked(store.flag(QStringLiteral("onTop")));
    hideItem->setText(store.flag(QStringLiteral("hidden")) ? QStringLiteral("Show String")
                                                           : QStringLiteral("Hide String"));
    hintItem->setText(QStringLiteral("Hold ") + peekGlyphs(cfg().peek) + QStringLiteral(" to peek at your string"));
}

void App::findString()
{
    Defaults& store = Defaults::shared();
    if (store.flag(QStringLiteral("hidden"))) {
        store.setValue(QStringLiteral("hidden"), false);
        applyVisibility();
    }
    // Moves a deadline to 8 past the current uptime, so 100 gives 108; calling again starts the
    // span anew.
    frontUntil = desktop_.uptime() + 8;
    view->pluck();
}

void App::addPhotos()
{
    QStringList patterns;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // A format png becomes *.png; joined with spaces, the patterns make one filter such as Photos
    // (*.png *.jpg).
    for (const QByteArray& format : formats)
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    QFileDialog panel(nullptr, QStringLiteral("Choose photos to hang on the string"),
                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter(QStringLiteral("Photos (%1)").arg(patterns.join(u' ')));
    panel.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The program has no window of its own in front: the panel must come forward to be seen.
    QTimer::singleShot(0, &panel, [&panel] {
        // Runs once exec's event loop is turning and the panel is shown; with the panel as
        // context, the call is dropped if the panel has gone.
        panel.raise();
        panel.activateWindow();
    });
    if (panel.exec() != QDialog::Accepted)
        return;
    hangFiles(panel.selectedFiles());
}

void App::hangFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    Defaults& store = Defaults::shared();
    if (store.flag(QStringLiteral("hidden"))) {
        store.setValue(QStringLiteral("hidden"), false);
        applyVisibility();
    }
    // No budget here: each file past the twelfth gets the string's own "full" answer.
    const QPointF middle = view->rope.pts[size_t(StringView::n / 2)];
    // Files are spread to the right, 150 apart, from the rope's middle point: three of them get
    // offsets 0, 150 and 300.
    for (int k = 0; k < files.size(); ++k)
        view->addFile(files[k], middle + QPointF(150.0 * k, 0));
}

void App::toggleOnTop()
{
    Defaults& store = Defaults::shared();
    store.setValue(QStringLiteral("onTop"), !store.flag(QStringLiteral("onTop")));
    readKeys();
}

void App::toggleHidden()
{
    Defaults& store = Defaults::shared();
    store.setValue(QStringLiteral("hidden"), !store.flag(QStringLiteral("hidden")));
    applyVisibility();
}

void App::openSettings()
{
    // Until the Settings window exists, asking for it shows where the string is.
    findString();
}

void App::about()
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Strandel"), QStringLiteral("Strandel"),
                                QMessageBox::Ok);
    // The box has no parent and show returns at once, so it has to delete itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // 40 × 36 is the size of the drawing made at scale 2.
    box->setIconPixmap(statusIcon().pixmap(40, 36));
    box->setText(QStringLiteral("<b>Strandel</b><br>Version %1").arg(QCoreApplication::applicationVersion()));
    box->setInformativeText(QStringLiteral("<small>Your favourite photos, on a string across your desktop.</small>"));
    box->show();
    box->raise();
    box->activateWindow();
}
