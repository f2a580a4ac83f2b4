#pragma once

class QWidget;

/// Shows one of the program's own windows (Settings, and later the editor and the welcome) the
/// way they all appear: a titled window with a close button that floats above ordinary windows,
/// centred on the primary screen, brought forward and given the keyboard, closed with Ctrl+W,
/// and deleted once closed (the application keeps a QPointer and builds a new one next time).
///
/// There is no menu bar to carry the editing commands: Qt's text fields already answer Undo,
/// Redo, Cut, Copy, Paste and Select All on their standard keys, so only Close needs adding.
void presentSecondaryWindow(QWidget* window);

/// Brings a window that is already open forward again.
void raiseSecondaryWindow(QWidget* window);
