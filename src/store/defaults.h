#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSettings>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

/// The per-user key–value store behind every setting and every small piece of remembered state.
///
/// It is an INI file (`~/.config/Strandel/Strandel.conf` unless a path is given) written through
/// QSettings, so a person can read and edit it: text, numbers and flags are plain values, a list
/// of numbers is a comma-separated line, and a map is an INI group (one `key=value` line per
/// entry). Nothing is stored as a binary blob. QSettings replaces the file atomically on every
/// sync, so a reader never sees half a file; the text format (`conf::format`) keeps what a person
/// wrote in the file (comments, added lines) and keeps the old file whole when the disk refuses a
/// write, leaving the change pending in memory until a later write succeeds.
///
/// Registered fallbacks (`registerDefaults`) answer reads of missing keys and are never written.
/// Typed reads tolerate a missing or mistyped value by falling back: to the registered default
/// when there is one, else to the reader's own fallback. `changed` fires after every write made
/// through this object and after an edit made to the file from outside (detected with a file
/// watcher), once for each top-level key whose value really differs, so a listener reacts to
/// exactly what changed.
class Defaults : public QObject
{
    Q_OBJECT

public:
    /// The store at the standard place for this user.
    explicit Defaults(QObject* parent = nullptr);
    /// The store in the INI file at `path` (tests, or a custom location).
    explicit Defaults(const QString& path, QObject* parent = nullptr);
    ~Defaults() override;

    /// The process-wide store. Created on first use at the standard place; tests may replace it
    /// with `setShared` before anything reads it.
    static Defaults& shared();
    static void setShared(Defaults* store);

    QString fileName() const;

    void registerDefaults(const QVariantMap& values);
    QVariant registeredDefault(const QString& key) const;

    bool contains(const QString& key) const;
    /// The raw stored value: a QString, a QStringList, a QVariantMap (for a group), or the
    /// registered default when nothing is stored. Invalid when neither exists.
    QVariant value(const QString& key) const;

    /// Text, or `fallback` when the key is missing or holds a list or map.
    QString text(const QString& key, const QString& fallback = {}) const;
    /// A real number, or the registered default / `fallback` when missing or not a number.
    double real(const QString& key, double fallback = 0) const;
    /// A whole number, or the registered default / `fallback` when missing or not an integer.
    int integer(const QString& key, int fallback = 0) const;
    /// A flag ("true"/"false"/"1"/"0"), or the registered default / `fallback` otherwise.
    bool flag(const QString& key, bool fallback = false) const;
    /// A map of text to values (an INI group), or nothing when the key does not hold a map.
    std::optional<QVariantMap> map(const QString& key) const;

    /// Writes a value: text, number, flag, list of numbers/text, or a map (replacing the whole
    /// group). The file is written at once.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    /// Re-reads the file now (normally done by the watcher). Emits `changed` when a value differs.
    void reload();

signals:
    /// `key` was written, removed, or edited from outside. For a map (an INI group) it is the
    /// map's own key, not the entry's.
    void changed(const QString& key);

private:
    void init(const QString& path);
    void commit(const QString& key);
    void watch();
    QVariantMap snapshot() const;

    std::unique_ptr<QSettings> settings_;
    QVariantMap registered_;
    QVariantMap lastSnapshot_;
    QFileSystemWatcher watcher_;
};
