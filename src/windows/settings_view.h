#pragma once

#include <QWidget>

class Defaults;
class LoginItem;

/// One pane of the Settings window: a header with the pane's badge, title and blurb, then the
/// pane's sections of rows, built from the pane's table.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    SettingsView(int pane, Defaults& store, LoginItem& login, QWidget* parent = nullptr);

    int pane() const { return pane_; }

    static constexpr int headerBadgeSize = 52;

private:
    int pane_;
};
