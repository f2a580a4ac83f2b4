/*
 * Builds a button whose menu passes each choice on as a signal; no command is carried out and no
 * setting written here. The two items that show a state are read from the store again whenever the
 * menu is about to open.
 */
#include "windows/window_commands.h"

#include "store/defaults.h"
#include "store/settings_table.h"

#include <QMenu>

// The store is kept by reference, so it must outlive the button.
WindowCommands::WindowCommands(const Defaults& store, QWidget* parent) : QPushButton(parent), store_(store)
{
    setObjectName(QStringLiteral("commands"));
    setText(QStringLiteral("String Commands"));
    setToolTip(QStringLiteral("What the tray menu offers, for desktops without a tray"));
    // As wide as a row of the sidebar's pills, so it reads as part of the column.
    setMinimumWidth(164);

    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Find My String"), this, &WindowCommands::findStringChosen);
    menu->addAction(QStringLiteral("Add Photos…"), this, &WindowCommands::addPhotosChosen);
    menu->addSeparator();
    onTopItem = menu->addAction(QStringLiteral("Keep String in Front of Windows"), this,
                                &WindowCommands::keepInFrontChosen);
    // Qt flips the tick itself when the item is chosen; the stored flag overrules it at the next
    // opening.
    onTopItem->setCheckable(true);
    hideItem = menu->addAction(QStringLiteral("Hide String"), this, &WindowCommands::hideChosen);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Strandel"), this, &WindowCommands::quitChosen);
    connect(menu, &QMenu::aboutToShow, this, &WindowCommands::refresh);
    setMenu(menu);
    refresh();
}

void WindowCommands::refresh()
{
    // setChecked() doesn't emit triggered(), so refreshing never sends keepInFrontChosen.
    onTopItem->setChecked(readFlag(store_, Key::onTop));
    hideItem->setText(readFlag(store_, Key::hidden) ? QStringLiteral("Show String")
                                                    : QStringLiteral("Hide String"));
}
