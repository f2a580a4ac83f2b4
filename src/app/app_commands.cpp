// The commands of the tray menu and of the string's own menu.
#include "app/app.h"

#include "app/secondary_window.h"
#include "app/tray_menu.h"
#include "interaction/drops.h"
#include "interaction/hanging.h"
#include "platform/desktop.h"
#include "platform/login_item.h"
#include "store/config.h"
#include "store/defaults.h"
#include "store/image_import.h"
#include "store/settings_table.h"
#include "string/view/string_view.h"
#include "windows/edit_model.h"
#include "windows/edit_view.h"
#include "windows/settings_window.h"
#include "windows/welcome_window.h"
#include "windows/window_commands.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

void App::buildMenu()
{
    tray = std::make_unique<TrayMenu>();
    connect(tray.get(), &TrayMenu::findStringChosen, this, &App::findString);
    connect(tray.get(), &TrayMenu::addPhotosChosen, this, &App::addPhotos);
    connect(tray.get(), &TrayMenu::keepInFrontChosen, this, &App::toggleOnTop);
    connect(tray.get(), &TrayMenu::hideChosen, this, &App::toggleHidden);
    connect(tray.get(), &TrayMenu::settingsChosen, this, &App::openSettings);
    connect(tray.get(), &TrayMenu::aboutChosen, this, &App::about);
    connect(tray.get(), &TrayMenu::quitChosen, qApp, &QCoreApplication::quit);
    // The string's own right-click menu offers two of these commands too.
    connect(view.get(), &StringView::editRequested, this, &App::edit, Qt::UniqueConnection);
    connect(view.get(), &StringView::addPhotosRequested, this, &App::addPhotos, Qt::UniqueConnection);
    connect(view.get(), &StringView::settingsRequested, this, &App::openSettings, Qt::UniqueConnection);
}

void App::menuWillOpen()
{
    tray->refresh();
}

void App::findString()
{
    Defaults& store = Defaults::shared();
    if (readFlag(store, Key::hidden)) {
        store.setValue(keyName(Key::hidden), false);
        applyVisibility();
    }
    frontUntil = desktop_.uptime() + findSeconds;
    view->pluck();
}

void App::addPhotos()
{
    const QStringList patterns = photoFilePatterns();
    QFileDialog panel(nullptr, QStringLiteral("Choose photos to hang on the string"),
                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter(QStringLiteral("Photos (%1)").arg(patterns.join(u' ')));
    panel.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The program has no window of its own in front: the panel must come forward to be seen.
    QTimer::singleShot(0, &panel, [&panel] {
        panel.raise();
        panel.activateWindow();
    });
    if (panel.exec() != QDialog::Accepted) return;
    hangFiles(panel.selectedFiles());
}

void App::hangFiles(const QStringList& files)
{
    if (files.isEmpty()) return;
    Defaults& store = Defaults::shared();
    if (readFlag(store, Key::hidden)) {
        store.setValue(keyName(Key::hidden), false);
        applyVisibility();
    }
    // No budget here: each file past the twelfth gets the string's own "full" answer.
    const QPointF middle = view->state().rope.pts[Rope::middle];
    for (int k = 0; k < files.size(); ++k)
        Hanging::addFile(*view, files[k], middle + QPointF(Hanging::dropSpacing * k, 0));
}

void App::openFiles(const QStringList& files)
{
    if (files.isEmpty() || !view) return;
    Defaults& store = Defaults::shared();
    if (readFlag(store, Key::hidden)) {
        store.setValue(keyName(Key::hidden), false);
        applyVisibility();
    }
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    QMimeData dropped;
    dropped.setUrls(urls);
    takeDrop(*view, dropped, view->state().rope.pts[Rope::middle]);
    view->update();
    wake();
}

void App::toggleOnTop()
{
    Defaults& store = Defaults::shared();
    store.setValue(keyName(Key::onTop), !readFlag(store, Key::onTop));
    readKeys();
}

void App::toggleHidden()
{
    Defaults& store = Defaults::shared();
    store.setValue(keyName(Key::hidden), !readFlag(store, Key::hidden));
    applyVisibility();
}

void App::openSettings()
{
    if (settingsWin) {
        raiseSecondaryWindow(settingsWin);
        return;
    }
    // Without a tray (GNOME without an extension) the tray menu never shows: the window then
    // carries its commands.
    SettingsWindow* window =
        new SettingsWindow(Defaults::shared(), *login_, !QSystemTrayIcon::isSystemTrayAvailable());
    if (const WindowCommands* commands = window->commands()) {
        connect(commands, &WindowCommands::findStringChosen, this, &App::findString);
        connect(commands, &WindowCommands::addPhotosChosen, this, &App::addPhotos);
        connect(commands, &WindowCommands::keepInFrontChosen, this, &App::toggleOnTop);
        connect(commands, &WindowCommands::hideChosen, this, &App::toggleHidden);
        connect(commands, &WindowCommands::quitChosen, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    settingsWin = window;
    presentSecondaryWindow(settingsWin);
    wake();
}

void App::edit(const PhotoId& id)
{
    const Photo* ph = view->state().photos.find(id);
    if (!ph) return;
    // One editor at a time: the one open goes without saving.
    if (EditView* open = editWin.data()) open->close();
    auto* model = new EditModel(ph->r);
    editWin = new EditView(model, ph->picture(), cfg().font, [this, id](bool saved) { editDone(id, saved); });
    presentSecondaryWindow(editWin);
    wake();
}

void App::editDone(const PhotoId& id, bool saved)
{
    EditView* window = editWin.data();
    // The photo is looked up again: it may have been taken down while the window was open.
    if (Photo* ph = view->state().photos.find(id); saved && window && ph) {
        window->model().apply(ph->r);
        ++ph->version; // a new card, with the new words
        view->state().save();
        view->update();
        wake();
    }
    if (window) window->close();
}

void App::showWelcome()
{
    if (welcomeWin) {
        raiseSecondaryWindow(welcomeWin);
        return;
    }
    // Lights off, no photo of the day, not at login, samples on: the user opts in to the rest.
    welcomeWin = new WelcomeView(desktop_, false, false, false, true,
                                 [this](bool lights, bool otd, bool login, bool samples) {
                                     startWelcomed(lights, otd, login, samples);
                                 });
    presentSecondaryWindow(welcomeWin);
    wake();
}

void App::startWelcomed(bool lights, bool otd, bool login, bool samples)
{
    Defaults& store = Defaults::shared();
    store.setValue(keyName(Key::lights), lights ? QStringLiteral("sunset") : QStringLiteral("off"));
    store.setValue(keyName(Key::onThisDay), otd);
    store.setValue(keyName(Key::welcomed), true);
    if (login) login_->setEnabled(true); // a desktop that refuses costs nothing else
    if (samples && view->state().photos.empty()) Hanging::hangSamples(*view);
    // Closing deletes the window later, after this press has been handled.
    if (WelcomeView* w = welcomeWin.data()) w->close();
    // The store tells about the new lights later; the location is wanted now.
    reloadConfig();
    requestLocationIfNeeded();
    onThisDay();
    findString();
}

void App::about()
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Strandel"),
                                QStringLiteral("Strandel"), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIconPixmap(statusIcon().pixmap(40, 36));
    box->setText(QStringLiteral("<b>Strandel</b><br>Version %1").arg(QCoreApplication::applicationVersion()));
    box->setInformativeText(
        QStringLiteral("<small>Your favourite photos, on a string across your desktop.</small>"));
    box->show();
    box->raise();
    box->activateWindow();
}
