#pragma once

#include <QListWidget>

/// The Settings window's list of panes: one row per pane, its badge and its title.
class Sidebar : public QListWidget
{
    Q_OBJECT

public:
    explicit Sidebar(QWidget* parent = nullptr);

    static constexpr int fixedWidth = 196, badgeSize = 20, rowHeight = 34;
};
