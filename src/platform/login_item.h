#pragma once

#include <QString>

/// Whether the program starts when the user logs in, as the desktop keeps it.
///
/// The program sees only this interface; `XdgAutostart` keeps it as a freedesktop autostart
/// entry, and tests give their own. The state lives with the desktop, never in the settings
/// store: `enabled()` is asked afresh each time it is shown.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    /// Whether the program is registered to start at login.
    virtual bool enabled() const = 0;
    /// Registers (`on`) or unregisters the program. False when the desktop refused; the state is
    /// then whatever `enabled()` reports.
    virtual bool setEnabled(bool on) = 0;
};

/// The login item as an XDG autostart entry named by the application's id
/// (`org.strandel.Strandel.desktop`, the name of the installed menu entry too) in
/// `$XDG_CONFIG_HOME/autostart` (`~/.config/autostart`), which every freedesktop session starts at
/// login. An entry under the earlier name `strandel.desktop` counts as the same login item: it is
/// read as one, replaced when the item is switched on and removed when it is switched off, so
/// the program never starts twice at login.
///
/// The entry runs the running binary by its absolute path: the installed program once installed,
/// else the build's own (a build run from its build folder). Nothing is ever
/// written or removed outside the autostart folder, and only the one file of this program: an
/// entry a person wrote by hand under another name is left alone. An entry that exists but is
/// switched off (`Hidden=true`, or `X-GNOME-Autostart-enabled=false`) counts as not enabled.
class XdgAutostart : public LoginItem
{
public:
    /// `folder` and `program` default to the autostart folder of this user and the running
    /// binary; tests pass their own.
    explicit XdgAutostart(QString folder = {}, QString program = {});

    bool enabled() const override;
    bool setEnabled(bool on) override;

    /// The entry's full path.
    QString entryPath() const;
    /// The text of the entry this program writes.
    QByteArray entryText() const;

    static constexpr const char* fileName = STRANDEL_APP_ID ".desktop";
    static constexpr const char* legacyFileName = "strandel.desktop";

private:
    QString folder_;
    QString program_;
};
