#pragma once

#include <QWidget>

class Defaults;
class LoginItem;
class QScrollArea;
class Sidebar;
class SettingsView;
class WindowCommands;

/// The Settings window's content: the list of panes on the left and the chosen pane on the
/// right. Every control writes its setting as soon as it is changed; there is nothing to apply.
/// The chosen pane is remembered in the `settingsTab` key, so the window reopens on it.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    /// `withCommands` adds the string's commands (`WindowCommands`) under the list of panes: the
    /// application asks for them where the desktop has no tray to show its menu in.
    SettingsWindow(Defaults& store, LoginItem& login, bool withCommands = false, QWidget* parent = nullptr);

    /// The pane shown.
    int pane() const;
    /// Shows pane `pane` (as choosing it in the sidebar does).
    void showPane(int pane);

    SettingsView* view() const { return view_; }
    Sidebar* sidebar() const { return sidebar_; }
    /// The string's commands, or null when the window was made without them.
    WindowCommands* commands() const { return commands_; }

    static constexpr int fixedWidth = 720, fixedHeight = 560;

private:
    void build(int pane);

    Defaults& store_;
    LoginItem& login_;
    Sidebar* sidebar_;
    QScrollArea* detail_;
    SettingsView* view_ = nullptr;
    WindowCommands* commands_ = nullptr;
};
