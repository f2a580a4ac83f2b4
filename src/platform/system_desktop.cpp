#include "platform/system_desktop.h"

#include <QCursor>
#include <QGuiApplication>

SystemDesktop::SystemDesktop()
{
    clock_.start();
}

double SystemDesktop::uptime() const
{
    // QElapsedTimer is monotonic; its reference is fixed for the process.
    return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
}

QDateTime SystemDesktop::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemDesktop::msecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

double SystemDesktop::secondsSinceInput() const
{
    return 0;
}

QPoint SystemDesktop::pointerPos() const
{
    return QCursor::pos();
}

Qt::KeyboardModifiers SystemDesktop::modifiers() const
{
    // On X11 the cached modifier state only changes with events delivered to our own windows;
    // the query asks the server, which is what a desktop-wide peek key needs.
    return QGuiApplication::queryKeyboardModifiers();
}

quintptr SystemDesktop::topmostWindowAt(QPoint) const
{
    return 0;
}
