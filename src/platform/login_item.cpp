#include "platform/login_item.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

/// A desktop entry's Exec value quotes its program when the path holds anything but plain
/// characters; inside quotes, `"`, `` ` ``, `$` and `\` are escaped with a backslash (and the
/// entry format doubles the backslash again).
QString execQuoted(const QString& program)
{
    static const QString plain = QStringLiteral("/._-+");
    bool quote = false;
    for (QChar c : program)
        quote = quote || !(c.isLetterOrNumber() || plain.contains(c));
    if (!quote) return program;
    QString out;
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += QStringLiteral("\\\\");
        out += c;
    }
    return u'"' + out + u'"';
}

} // namespace

XdgAutostart::XdgAutostart(QString folder, QString program)
    : folder_(folder.isEmpty() ? defaultFolder() : std::move(folder)),
      program_(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program))
{
}

QString XdgAutostart::entryPath() const
{
    return QDir(folder_).filePath(QLatin1String(fileName));
}

QByteArray XdgAutostart::entryText() const
{
    QByteArray out = "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Strandel\n"
                     "Comment=Your favourite photos, on a string across your desktop\n";
    out += "Exec=" + execQuoted(QFileInfo(program_).absoluteFilePath()).toUtf8() + "\n";
    out += "Icon=" STRANDEL_APP_ID "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
    return out;
}

namespace {

/// Whether the entry at `path` starts a program at login.
bool entryEnabled(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Small and line-based; anything past 64 kB is not an entry this program wrote.
    const QList<QByteArray> lines = f.read(64 * 1024).split('\n');
    bool inEntry = false, exec = false;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed().toLower();
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
        if (key == "Exec" && !value.isEmpty()) exec = true;
    }
    return exec;
}

/// Removes the entry at `path`: only ever that one file, never a folder or whatever a link
/// points at. True when nothing is left there.
bool removeEntry(const QString& path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
    if (QFileInfo(path).isDir()) return false;
    const bool ok = QFile::remove(path);
    if (!ok) qCWarning(lcDesktop) << "could not remove the autostart entry" << path;
    return ok;
}

} // namespace

bool XdgAutostart::enabled() const
{
    return entryEnabled(entryPath()) || entryEnabled(QDir(folder_).filePath(QLatin1String(legacyFileName)));
}

bool XdgAutostart::setEnabled(bool on)
{
    const QString path = entryPath();
    // The entry an earlier version wrote under the program's bare name goes either way (once the
    // new one is in place when switching on).
    const QString legacy = QDir(folder_).filePath(QLatin1String(legacyFileName));
    if (!on) return removeEntry(path) && removeEntry(legacy) && !enabled();
    if (!QDir().mkpath(folder_)) {
        qCWarning(lcDesktop) << "could not make the autostart folder" << folder_;
        return false;
    }
    QSaveFile f(path);
    const QByteArray text = entryText();
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.flush()) {
        qCWarning(lcDesktop) << "could not write the autostart entry" << path << f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    removeEntry(legacy);
    return enabled();
}
