#include "app/secondary_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

void presentSecondaryWindow(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);

    auto* close = new QAction(window);
    close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(QKeySequence::Close)});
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
