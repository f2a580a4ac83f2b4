#include "app/secondary_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

void presentSecondaryWindow(QWidget* window)
{
    // Customised, or Qt adds minimise and maximise buttons to every plain window: these windows
    // have a title and a close button only.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);

    auto* close = new QAction(window);
    // Ctrl+W always, and whatever else the desktop's theme calls Close (Ctrl+F4 on some), each
    // once: the same key twice on one action is ambiguous and then neither fires.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W))) keys.prepend(QKeySequence(Qt::CTRL | Qt::Key_W));
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, window, &QWidget::close);
    window->addAction(close);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                                screen->availableGeometry()));
    raiseSecondaryWindow(window);
}

void raiseSecondaryWindow(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
