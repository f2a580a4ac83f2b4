#include "windows/settings_window.h"

#include "store/defaults.h"
#include "store/settings_table.h"
#include "windows/panes.h"
#include "windows/settings_view.h"
#include "windows/sidebar.h"
#include "windows/window_commands.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(Defaults& store, LoginItem& login, bool withCommands, QWidget* parent)
    : QWidget(parent), store_(store), login_(login)
{
    setWindowTitle(QStringLiteral("Strandel Settings"));
    setFixedSize(fixedWidth, fixedHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sidebar_ = new Sidebar(this);
    if (withCommands) {
        // The commands sit at the sidebar's foot, on the sidebar's own shade.
        auto* column = new QWidget(this);
        column->setPalette(sidebar_->palette());
        column->setAutoFillBackground(true);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 12);
        stack->setSpacing(8);
        stack->addWidget(sidebar_, 1);
        commands_ = new WindowCommands(store_, column);
        stack->addWidget(commands_, 0, Qt::AlignHCenter);
        layout->addWidget(column);
    } else {
        layout->addWidget(sidebar_);
    }
    detail_ = new QScrollArea(this);
    detail_->setObjectName(QStringLiteral("detail"));
    detail_->setFrameShape(QFrame::NoFrame);
    detail_->setWidgetResizable(true);
    detail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detail_->setBackgroundRole(QPalette::Window);
    layout->addWidget(detail_, 1);

    const int first = std::clamp(readInteger(store_, Key::settingsTab), 0, int(panes.size()) - 1);
    build(first);
    sidebar_->setCurrentRow(first);
    // Choosing a row shows its pane and remembers it; clearing the selection changes nothing.
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        store_.setValue(keyName(Key::settingsTab), row);
        build(row);
    });
}

int SettingsWindow::pane() const
{
    return view_ ? view_->pane() : -1;
}

void SettingsWindow::showPane(int pane)
{
    sidebar_->setCurrentRow(pane);
}

void SettingsWindow::build(int pane)
{
    // Each pane is built afresh: the login item is asked again and every control reads the
    // store as it is now.
    view_ = new SettingsView(pane, store_, login_);
    detail_->setWidget(view_); // deletes the pane shown before
    detail_->verticalScrollBar()->setValue(0);
}
