#pragma once

#include <QString>
#include <Qt>

// The `peek` setting names the keys that bring the string in front while held. Both the string
// (its hint message) and the application (the tray's hint, the key watch) read it.

/// The keys for a `peek` setting: "optcmd" is Alt+Super, "ctrlshift" Ctrl+Shift, anything else
/// Ctrl+Alt.
Qt::KeyboardModifiers peekModifiers(const QString& peek);

/// How the menu and the hint message name the peek keys: "Ctrl+Alt", "Alt+Super", "Ctrl+Shift".
QString peekGlyphs(const QString& peek);
