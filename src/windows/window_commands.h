#pragma once

#include <QPushButton>

class Defaults;
class QAction;

/// The string's commands as a small menu button at the foot of the Settings window's sidebar,
/// for desktops without a system tray (GNOME without an extension): there the tray menu never
/// shows, and this is how the user finds the string, keeps it in front, hides it, adds photos
/// and quits. The button says which command was chosen; the application carries it out.
class WindowCommands : public QPushButton
{
    Q_OBJECT

public:
    explicit WindowCommands(const Defaults& store, QWidget* parent = nullptr);

    QAction* onTopItem = nullptr;
    QAction* hideItem = nullptr;

signals:
    void findStringChosen();
    void addPhotosChosen();
    void keepInFrontChosen();
    void hideChosen();
    void quitChosen();

private:
    /// Brings the items that show a state up to date (the menu is about to open).
    void refresh();

    const Defaults& store_;
};
