/*
 * Turns a `peek` setting into modifier keys and their label; both functions test the same values,
 * so a new one must be added to both.
 */
#include "store/peek_keys.h"

Qt::KeyboardModifiers peekModifiers(const QString& peek)
{
    if (peek == u"optcmd") return Qt::AltModifier | Qt::MetaModifier;
    if (peek == u"ctrlshift") return Qt::ControlModifier | Qt::ShiftModifier;
    return Qt::ControlModifier | Qt::AltModifier;
}

QString peekGlyphs(const QString& peek)
{
    if (peek == u"optcmd") return QStringLiteral("Alt+Super");
    if (peek == u"ctrlshift") return QStringLiteral("Ctrl+Shift");
    return QStringLiteral("Ctrl+Alt");
}
