/*
 * Keeps settings in a text file through QSettings, with registered defaults behind it, and tells
 * listeners which keys changed. Writes go through commit, which syncs, takes a new snapshot and
 * emits. Changes made to the file from outside arrive through the watcher in reload, which
 * compares the file's contents with the last snapshot and emits only for real differences. The
 * typed getters try the stored value first, then the registered default, then the caller's
 * fallback where they take one.
 */
#include "store/defaults.h"

#include "store/conf_format.h"
#include "store/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Not owned through this pointer: an instance made by shared belongs to the application object,
// one given to setShared stays with its giver.
Defaults* sharedStore = nullptr;

QString standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Strandel/Strandel.conf");
}

// Everything is written as text so the file reads the same whether or not this process wrote
// it: numbers in their shortest round-trip form, flags as true/false, lists comma-separated.
QVariant toStored(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // Items are converted by the same rules, so a list of numbers and flags is stored as a
        // list of texts.
        QStringList out;
        for (const QVariant& item : v.toList())
            out << toStored(item).toString();
        return out;
    }
    default:
        return v.toString();
    }
}

// Gives nothing for a list, an invalid value or text that is not a number, such as "3,5", so that
// real can move on to the registered default.
std::optional<double> parseReal(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    bool ok = false;
    // QString::toDouble always reads the C locale's form, whatever the user's locale is.
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? std::optional(d) : std::nullopt;
}

// Accepts what a person might type, in any case and with spaces around it. Other text, such as
// "on", gives nothing, and flag then uses the registered default.
std::optional<bool> parseFlag(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toLongLong() != 0;
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    const QString s = v.toString().trimmed().toLower();
    if (s == u"true" || s == u"1" || s == u"yes") return true;
    if (s == u"false" || s == u"0" || s == u"no") return false;
    return std::nullopt;
}

} // namespace

Defaults::Defaults(QObject* parent) : QObject(parent)
{
    init(standardPath());
}

Defaults::Defaults(const QString& path, QObject* parent) : QObject(parent)
{
    init(path);
}

Defaults::~Defaults()
{
    // Lets the next call of shared create a new store instead of returning a dead one.
    if (sharedStore == this) sharedStore = nullptr;
}

void Defaults::init(const QString& path)
{
    // The folder has to exist before watch adds it. The first snapshot is taken before the watcher
    // is connected, so reload has the loaded state to compare with.
    QDir().mkpath(QFileInfo(path).absolutePath());
    settings_ = std::make_unique<QSettings>(path, conf::format());
    lastSnapshot_ = snapshot();
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &Defaults::reload);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &Defaults::reload);
    watch();
}

Defaults& Defaults::shared()
{
    if (!sharedStore) sharedStore = new Defaults(qApp);
    return *sharedStore;
}

void Defaults::setShared(Defaults* store)
{
    sharedStore = store;
}

QString Defaults::fileName() const
{
    return settings_->fileName();
}

void Defaults::watch()
{
    // The file is replaced (renamed over) on every write, which drops an inotify watch on the
    // file itself; watching the folder as well catches the replacement and lets us re-add it.
    const QString file = settings_->fileName();
    const QString dir = QFileInfo(file).absolutePath();
    if (!watcher_.directories().contains(dir)) watcher_.addPath(dir);
    if (QFileInfo::exists(file) && !watcher_.files().contains(file)) watcher_.addPath(file);
}

void Defaults::registerDefaults(const QVariantMap& values)
{
    // Adds to what is registered already and replaces a default of the same name; nothing is
    // written to the file.
    for (auto it = values.begin(); it != values.end(); ++it)
        registered_.insert(it.key(), it.value());
}

QVariant Defaults::registeredDefault(const QString& key) const
{
    return registered_.value(key);
}

bool Defaults::contains(const QString& key) const
{
    // A map is stored as a group, so "pins" has no value of its own when only "pins/12" exists;
    // the second test finds it.
    return settings_->contains(key) || settings_->childGroups().contains(key);
}

QVariant Defaults::value(const QString& key) const
{
    if (settings_->contains(key)) return settings_->value(key);
    if (auto m = map(key)) return *m;
    return registered_.value(key);
}

QString Defaults::text(const QString& key, const QString& fallback) const
{
    const QVariant v = settings_->value(key);
    // A value with an unquoted comma is read as a list, not a text, and so falls through to the
    // registered default.
    if (v.typeId() == QMetaType::QString) return v.toString();
    const QVariant d = registered_.value(key);
    return d.typeId() == QMetaType::QString ? d.toString() : fallback;
}

double Defaults::real(const QString& key, double fallback) const
{
    if (auto d = parseReal(settings_->value(key))) return *d;
    if (auto d = parseReal(registered_.value(key))) return *d;
    return fallback;
}

int Defaults::integer(const QString& key, int fallback) const
{
    const QVariant v = settings_->value(key);
    bool ok = false;
    // Text has to be a whole number: " 12 " gives 12, but "3.5" fails and leads to the default.
    const int i = v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
    if (ok) return i;
    const QVariant d = registered_.value(key);
    return d.isValid() ? d.toInt() : fallback;
}

bool Defaults::flag(const QString& key, bool fallback) const
{
    if (auto b = parseFlag(settings_->value(key))) return *b;
    if (auto b = parseFlag(registered_.value(key))) return *b;
    return fallback;
}

// A plain value under the key takes precedence over a group of the same name. Only direct children
// are returned, and beginGroup must be matched by endGroup or later lookups would all be prefixed
// with this key.
std::optional<QVariantMap> Defaults::map(const QString& key) const
{
    if (settings_->contains(key) || !settings_->childGroups().contains(key)) return std::nullopt;
    QVariantMap out;
    settings_->beginGroup(key);
    for (const QString& k : settings_->childKeys())
        out.insert(k, settings_->value(k));
    settings_->endGroup();
    return out;
}

void Defaults::setValue(const QString& key, const QVariant& value)
{
    // Removing a key also removes its group, so a smaller map leaves no old entries behind, and a
    // map can replace a plain value or the reverse. An empty map therefore ends up as an absent
    // key.
    settings_->remove(key);
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = value.toMap();
        settings_->beginGroup(key);
        for (auto it = m.begin(); it != m.end(); ++it)
            settings_->setValue(it.key(), toStored(it.value()));
        settings_->endGroup();
    } else {
        settings_->setValue(key, toStored(value));
    }
    commit(key);
}

void Defaults::remove(const QString& key)
{
    settings_->remove(key);
    commit(key);
}

void Defaults::commit(const QString& key)
{
    settings_->sync();
    // A refused write leaves the file as it was; the value stays in memory and goes out with the
    // next write that succeeds.
    if (settings_->status() != QSettings::NoError)
        qCWarning(lcStore) << "Couldn't write the settings file" << settings_->fileName();
    // Taken before the watcher reports this very write, so reload finds no difference and the key
    // is not announced twice.
    lastSnapshot_ = snapshot();
    watch();
    emit changed(key);
}

void Defaults::reload()
{
    settings_->sync();
    // Done before the early return, because a replaced file needs its watch again even when its
    // contents are the same.
    watch();
    QVariantMap now = snapshot();
    if (now == lastSnapshot_) return;
    // The keys that differ, each named once by its top-level name ("pins/12" is "pins").
    QStringList keys;
    auto note = [&keys](const QString& k) {
        const QString top = k.section(u'/', 0, 0);
        if (!keys.contains(top)) keys.append(top);
    };
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (lastSnapshot_.value(it.key()) != it.value()) note(it.key());
    // The loop above sees only keys that still exist; this one finds those that were removed.
    for (auto it = lastSnapshot_.cbegin(); it != lastSnapshot_.cend(); ++it)
        if (!now.contains(it.key())) note(it.key());
    // Updated before emitting: a listener may call setValue, and its newer snapshot must not be
    // overwritten with this older one.
    lastSnapshot_ = std::move(now);
    for (const QString& key : std::as_const(keys))
        emit changed(key);
}

QVariantMap Defaults::snapshot() const
{
    // Flat, with full keys such as "pins/12", so a single changed map entry shows up in the
    // comparison.
    QVariantMap all;
    for (const QString& k : settings_->allKeys())
        all.insert(k, settings_->value(k));
    return all;
}
