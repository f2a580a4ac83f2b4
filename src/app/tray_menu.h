#pragma once

#include <QIcon>
#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

/// The tray icon and its menu, the program's only permanent interface besides the string. It
/// owns both and says which command was chosen; the application carries the commands out.
class TrayMenu : public QObject
{
    Q_OBJECT

public:
    explicit TrayMenu(QObject* parent = nullptr);
    ~TrayMenu() override;

    /// Brings the items that show a state up to date (the menu is about to open).
    void refresh();

    QSystemTrayIcon* item = nullptr;
    QAction* onTopItem = nullptr;
    QAction* hideItem = nullptr;
    QAction* hintItem = nullptr;
    QMenu* menu() const { return menu_.get(); }

signals:
    void findStringChosen();
    void addPhotosChosen();
    void keepInFrontChosen();
    void hideChosen();
    void settingsChosen();
    void aboutChosen();
    void quitChosen();

private:
    std::unique_ptr<QMenu> menu_; // a menu has no parent widget; the tray only borrows it
};

/// The tray icon: a little string with two cards, drawn monochrome for the panel.
QIcon statusIcon();
